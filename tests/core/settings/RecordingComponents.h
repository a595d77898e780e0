/*
 * Test doubles that stand in for the MP3 encoder and the audio writer and record every call into
 * one shared CallLog instead of doing any audio work. Both recorders hold a reference to the same
 * log, so a test sees encoder setup and writer calls interleaved in the order the code under test
 * made them. Each call is logged as its name plus its arguments turned to text, by text() for
 * booleans and numbers() for integers. Setting CallLog::refuse makes the named call throw before
 * it is logged, so a test can check which calls are made after a failure.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "media/IAudioFile2.h"
#include "media/IAudioFile2LameEnc.h"

namespace varnel::test {

// The MP3 encoder and the audio writer as one log of calls, each written as
// "Name(arg, arg)" in the order made, so that a test compares whole sequences.
class CallLog {
public:
    // Entries read like "Bitrate(9)", "SetInputFormat(44100, 2)" or "Close()", with nothing
    // between the parentheses when no arguments are passed.
    std::vector<std::string> calls;
    // The call that raises, to see that the ones after it are not made.
    std::optional<std::string> refuse;

    void record(const std::string& name, const std::string& args = "") {
        // An empty refuse never equals a name, so nothing throws then. The throw comes before the
        // push, so the refused call is absent from calls and the log ends with the last call that
        // went through.
        if (refuse == name) {
            throw SettingsError("refused " + name);
        }
        calls.push_back(name + "(" + args + ")");
    }
};

inline std::string text(bool on) {
    return on ? "true" : "false";
}

// Joins one or more integers with ", " by a fold expression: numbers(44100, 2, 16) gives "44100,
// 2, 16", and a single argument gives just its digits.
template <typename... Ints>
std::string numbers(int first, Ints... rest) {
    std::string out = std::to_string(first);
    ((out += ", " + std::to_string(rest)), ...);
    return out;
}

// Records each encoder setter with its value; the object holds nothing but the log reference, so
// it remembers no settings.
class RecordingEncoder : public IAudioFile2LameEnc {
public:
    explicit RecordingEncoder(CallLog& log) : log_(log) {}

    void SetCommandLine(const std::string& options) override {
        log_.record("SetCommandLine", options);
    }
    void ApplyPreset(int preset) override { log_.record("ApplyPreset", numbers(preset)); }
    void ApplyAltPreset(int preset) override { log_.record("ApplyAltPreset", numbers(preset)); }
    void VbrBitrate(int v) override { log_.record("VbrBitrate", numbers(v)); }
    void VbrQuality(int v) override { log_.record("VbrQuality", numbers(v)); }
    void VbrMethod(int v) override { log_.record("VbrMethod", numbers(v)); }
    void StereoMode(int v) override { log_.record("StereoMode", numbers(v)); }
    void Quality(int v) override { log_.record("Quality", numbers(v)); }
    void WriteVbrHeader(bool on) override { log_.record("WriteVbrHeader", text(on)); }
    void BitReservoir(bool on) override { log_.record("BitReservoir", text(on)); }
    void AllowDiffBlockTypes(bool on) override { log_.record("AllowDiffBlockTypes", text(on)); }
    void ShortBlocks(bool on) override { log_.record("ShortBlocks", text(on)); }
    void DeEmphasis(int v) override { log_.record("DeEmphasis", numbers(v)); }
    void IsoCompliance(bool on) override { log_.record("IsoCompliance", text(on)); }
    void EnforceMinBitrate(bool on) override { log_.record("EnforceMinBitrate", text(on)); }
    void AthControl(int v) override { log_.record("AthControl", numbers(v)); }
    void LowpassFrequency(int v) override { log_.record("LowpassFrequency", numbers(v)); }
    void HighpassFrequency(int v) override { log_.record("HighpassFrequency", numbers(v)); }
    void LowpassWidth(int v) override { log_.record("LowpassWidth", numbers(v)); }
    void HighpassWidth(int v) override { log_.record("HighpassWidth", numbers(v)); }
    void CrcChecksums(bool on) override { log_.record("CrcChecksums", text(on)); }
    void SampleRate(int v) override { log_.record("SampleRate", numbers(v)); }
    void ChannelCount(int v) override { log_.record("ChannelCount", numbers(v)); }
    void Bitrate(int v) override { log_.record("Bitrate", numbers(v)); }
    // Not logged, and gives a default-constructed LameSettings whatever was set before.
    LameSettings settings() const override { return {}; }

private:
    CallLog& log_;
};

// Records every writer call. Queries such as Length or Channels log themselves too and answer 0 or
// an empty value.
class RecordingWriter : public IAudioFile2 {
public:
    RecordingWriter(CallLog& log, const IAudioFile2LameEnc& expectedEncoder)
        : log_(log), encoder_(expectedEncoder) {}

    // Only Close changes this flag here, and IsOpen returns it.
    bool open = false;

    void Open(const std::string& name, int, int) override { log_.record("Open", name); }
    void Close() override {
        log_.record("Close");
        open = false;
    }
    // Goes through Close, so the log shows "Close()" rather than an entry of its own, and hands
    // back no file.
    std::unique_ptr<AtomicFile> CloseUnpublished() override {
        Close();
        return nullptr;
    }
    void Create(const std::string& name, int) override { log_.record("Create", name); }
    void Write(SampleBlock&) override { log_.record("Write"); }
    SampleBlock Read(int count) override {
        log_.record("Read", numbers(count));
        return {};
    }
    void SetInputFormat(int rate, int channels) override {
        log_.record("SetInputFormat", numbers(rate, channels));
    }
    void SetInputBits(int bits) override { log_.record("SetInputBits", numbers(bits)); }
    void SetWavFormat(int rate, int channels, int bits) override {
        log_.record("SetWavFormat", numbers(rate, channels, bits));
    }
    void SetMp3Encoder(const IAudioFile2LameEnc& encoder) override {
        // Compares addresses, not contents: the log says "encoder" only when the writer is given
        // the very object passed in as expectedEncoder.
        log_.record("SetMp3Encoder", &encoder == &encoder_ ? "encoder" : "another encoder");
    }
    void SetOggFormat(int rate, int channels, int bitrate, int minBitrate, int maxBitrate,
                      std::int16_t quality) override {
        // The int16 quality is widened first so that numbers() prints it as a number.
        log_.record("SetOggFormat", numbers(rate, channels, bitrate, minBitrate, maxBitrate,
                                            static_cast<int>(quality)));
    }
    void SetWmaProfile(int index) override { log_.record("SetWmaProfile", numbers(index)); }
    void SetFlacFormat(int level) override { log_.record("SetFlacFormat", numbers(level)); }
    void SetOpusFormat(int bitrate, int mode) override {
        log_.record("SetOpusFormat", numbers(bitrate, mode));
    }
    void SetAacFormat(int bitrate) override { log_.record("SetAacFormat", numbers(bitrate)); }
    std::int64_t Length() override {
        log_.record("Length");
        return 0;
    }
    bool IsOpen() override {
        log_.record("IsOpen");
        return open;
    }
    std::int64_t Duration() override {
        log_.record("Duration");
        return 0;
    }
    int Channels() override {
        log_.record("Channels");
        return 0;
    }
    int SampleRate() override {
        log_.record("SampleRate");
        return 0;
    }
    int BitsPerSample() override {
        log_.record("BitsPerSample");
        return 0;
    }
    void Active(bool on) override { log_.record("Active", text(on)); }

private:
    CallLog& log_;
    // Kept only for the address comparison in SetMp3Encoder; like the log, it must outlive the
    // writer.
    const IAudioFile2LameEnc& encoder_;
};

}  // namespace varnel::test
