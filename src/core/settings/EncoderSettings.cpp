/*
 * Turns the stored settings of one output format into calls on the MP3 encoder or the file writer.
 * ApplyEncoderSettings picks a handler by format index. Each handler reads keys with read,
 * readInRange or readNearest, maps list indexes to the values the components take, and calls their
 * setters in a fixed order. Nothing is cached between calls.
 */
#include "settings/EncoderSettings.h"

namespace varnel {
namespace {

using namespace keys;

// The main window's format list.
constexpr int kMp3 = 0;
constexpr int kWav = 1;
constexpr int kWma = 2;
constexpr int kOgg = 3;
// Index 4 has no constant, so it falls to the default case and nothing is changed.
constexpr int kFlac = 5;
constexpr int kOpus = 6;
constexpr int kM4a = 7;

template <typename List>
auto entry(const List& list, const SettingsStore& settings, const IntegerKey& key) {
    // The key holds an index into the list; a stored 3 picks list[3].
    return list[static_cast<std::size_t>(settings.readInRange(key))];
}

int filterFrequency(const SettingsStore& settings, const BoolKey& on, const IntegerKey& hz) {
    // -1 means the filter is off; otherwise the stored frequency is passed.
    return settings.read(on) ? settings.readInRange(hz) : -1;
}

void setIndividualMp3Settings(const SettingsStore& s, IAudioFile2LameEnc& encoder) {
    encoder.WriteVbrHeader(s.read(kVbrHeader));
    encoder.EnforceMinBitrate(s.read(kVbrEnforceMinBitrate));
    encoder.CrcChecksums(s.read(kCrcChecksums));
    encoder.AllowDiffBlockTypes(s.read(kAllowDiffBlockTypes));
    encoder.BitReservoir(s.read(kBitReservoir));
    encoder.ShortBlocks(s.read(kShortBlocks));
    encoder.IsoCompliance(s.read(kIsoCompliance));
    encoder.HighpassFrequency(filterFrequency(s, kHighpassOn, kHighpassFrequency));
    encoder.LowpassFrequency(filterFrequency(s, kLowpassOn, kLowpassFrequency));
    // "None" is the first method in the list and -1 to the encoder.
    encoder.VbrMethod(s.readInRange(kVbrCodingMethod) - 1);
    encoder.AthControl(s.readInRange(kAthControl));
    // The channel list is "Mono" followed by the encoder's four stereo modes.
    const int channelMode = s.readInRange(kMp3Channel);
    // Index 0 sets mono and StereoMode is never called. Indexes 1 to 4 set two channels and are
    // passed on unchanged as the stereo mode.
    if (channelMode == 0) {
        encoder.ChannelCount(1);
    } else {
        encoder.ChannelCount(2);
        encoder.StereoMode(channelMode);
    }
    encoder.DeEmphasis(s.readInRange(kDeEmphasis));
    encoder.Quality(s.readInRange(kMp3Quality));
    encoder.Bitrate(entry(kBitrates, s, kMp3Bitrate));
    encoder.VbrBitrate(entry(kBitrates, s, kVbrBitrate));
    encoder.HighpassWidth(s.readInRange(kHighpassWidth));
    encoder.LowpassWidth(s.readInRange(kLowpassWidth));
    encoder.VbrQuality(s.readInRange(kVbrQuality));
    encoder.SampleRate(entry(kSampleRates, s, kMp3Frequency));
}

void applyMp3(const SettingsStore& s, IAudioFile2LameEnc& encoder, IAudioFile2& writer,
              const std::string& commandLine) {
    const bool preset = s.read(kPresetOn);
    const bool altPreset = s.read(kAltPresetOn);
    // The individual settings are skipped whenever a preset is chosen, so they cannot override or
    // mix with it.
    if (!preset && !altPreset) {
        setIndividualMp3Settings(s, encoder);
    }
    // With both chosen, both apply, the preset first.
    if (preset) {
        // List index 0 is passed as preset 1, and the same holds for the alternative preset.
        encoder.ApplyPreset(s.readInRange(kPreset) + 1);
    }
    if (altPreset) {
        encoder.ApplyAltPreset(s.readInRange(kAltPreset) + 1);
    }
    if (!commandLine.empty()) {
        encoder.SetCommandLine(commandLine);
    }
    // The encoder is attached only after every setting has been made on it.
    writer.SetMp3Encoder(encoder);
}

void applyWav(const SettingsStore& s, IAudioFile2& writer) {
    // An open file is closed before the WAV format changes.
    if (writer.IsOpen()) {
        writer.Close();
    }
    switch (s.readInRange(kWavMode)) {
        case 0:  // CD quality
            writer.SetWavFormat(44100, 2, 16);
            break;
        case 1:  // best quality
            writer.SetWavFormat(48000, 2, 32);
            break;
        default:  // custom
            // The channel list starts at mono, so index 0 gives 1 channel.
            writer.SetWavFormat(entry(kSampleRates, s, kWavFrequency),
                                s.readInRange(kWavChannel) + 1, entry(kBitsPerSample, s, kWavBits));
            break;
    }
}

void applyOgg(const SettingsStore& s, IAudioFile2& writer) {
    const bool vbr = s.read(kOggVbr);
    const bool qualityMode = s.read(kOggQualityMode);
    const int sampleRate = entry(kSampleRates, s, kOggFrequency);
    const int channels = s.readInRange(kOggChannel) + 1;
    constexpr std::int16_t kNoQuality = -1;
    // With neither flag set, a constant bit rate is used and quality is -1. With both flags set,
    // SetOggFormat is called twice, first with the quality and then with the VBR bit rates.
    if (!vbr && !qualityMode) {
        writer.SetOggFormat(sampleRate, channels, entry(kBitrates, s, kOggBitrate), 0, 0,
                            kNoQuality);
    }
    if (qualityMode) {
        writer.SetOggFormat(sampleRate, channels, 0, 0, 0,
                            static_cast<std::int16_t>(s.readInRange(kOggQuality)));
    }
    if (vbr) {
        writer.SetOggFormat(sampleRate, channels, entry(kBitrates, s, kOggBitrate),
                            entry(kBitrates, s, kOggMinBitrate),
                            entry(kBitrates, s, kOggMaxBitrate), kNoQuality);
    }
}

}  // namespace

void ApplyEncoderSettings(int format, const SettingsStore& settings, IAudioFile2LameEnc& encoder,
                          IAudioFile2& writer, const std::string& commandLine) {
    switch (format) {
        case kMp3:
            applyMp3(settings, encoder, writer, commandLine);
            break;
        case kWav:
            applyWav(settings, writer);
            break;
        case kWma:
            // Profiles are counted from 1.
            writer.SetWmaProfile(settings.readInRange(kWmaProfile) + 1);
            break;
        case kOgg:
            applyOgg(settings, writer);
            break;
        case kFlac:
            // readNearest takes a value beyond the scale as its nearest end instead of the key's
            // default.
            writer.SetFlacFormat(settings.readNearest(kFlacLevel));
            break;
        case kOpus:
            writer.SetOpusFormat(settings.readNearest(kOpusBitrate),
                                 settings.readInRange(kOpusMode));
            break;
        case kM4a:
            writer.SetAacFormat(settings.readNearest(kAacBitrate));
            break;
        // Unlisted formats leave both components untouched.
        default:
            break;
    }
}

}  // namespace varnel
