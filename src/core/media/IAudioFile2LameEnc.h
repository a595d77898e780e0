#pragma once

#include <string>
#include <vector>

namespace varnel {

// One setting made on the MP3 encoder. The encoder keeps its settings in the
// order they were last made, so that a writer can replay them onto LAME: a
// later preset overrides earlier individual settings and the other way round.
struct LameSetting {
    enum class Kind {
        VbrBitrate,
        VbrQuality,
        VbrMethod,
        StereoMode,
        Quality,
        WriteVbrHeader,
        BitReservoir,
        AllowDiffBlockTypes,
        ShortBlocks,
        DeEmphasis,
        IsoCompliance,
        EnforceMinBitrate,
        AthControl,
        LowpassFrequency,
        HighpassFrequency,
        LowpassWidth,
        HighpassWidth,
        CrcChecksums,
        SampleRate,
        ChannelCount,
        Bitrate,
        Preset,
        AltPreset,
        CommandLine,
    };
    Kind kind;
    int value = 0;     // the number, or 1/0 for a boolean
    std::string text;  // CommandLine only

    bool operator==(const LameSetting&) const = default;
};

using LameSettings = std::vector<LameSetting>;

// The MP3 encoder's settings. Setters are named after the encoder's properties.
class IAudioFile2LameEnc {
public:
    virtual ~IAudioFile2LameEnc() = default;

    // Encoder options in LAME's command-line syntax; raises SettingsError naming
    // an option it does not know or whose value is malformed.
    virtual void SetCommandLine(const std::string& options) = 0;
    virtual void ApplyPreset(int preset) = 0;        // 1..11
    virtual void ApplyAltPreset(int altPreset) = 0;  // 1..5

    virtual void VbrBitrate(int kbps) = 0;
    virtual void VbrQuality(int quality) = 0;  // 0..9
    virtual void VbrMethod(int method) = 0;    // -1 none, 0 default, 1 old, 2 new, 3 mtrh
    virtual void StereoMode(int mode) = 0;     // 1 stereo, 2 joint, 3 forced joint, 4 dual
    virtual void Quality(int quality) = 0;     // 0 best .. 9 fastest
    virtual void WriteVbrHeader(bool on) = 0;
    virtual void BitReservoir(bool on) = 0;
    virtual void AllowDiffBlockTypes(bool on) = 0;
    virtual void ShortBlocks(bool on) = 0;
    virtual void DeEmphasis(int mode) = 0;  // 0 default, 1 "0/15 microseconds", 2 "citt j.17"
    virtual void IsoCompliance(bool on) = 0;
    virtual void EnforceMinBitrate(bool on) = 0;
    virtual void AthControl(int mode) = 0;  // 0 default, 1 only, 2 disabled, 3 only short blocks
    virtual void LowpassFrequency(int hz) = 0;   // -1 off
    virtual void HighpassFrequency(int hz) = 0;  // -1 off
    virtual void LowpassWidth(int hz) = 0;
    virtual void HighpassWidth(int hz) = 0;
    virtual void CrcChecksums(bool on) = 0;
    virtual void SampleRate(int hz) = 0;
    virtual void ChannelCount(int channels) = 0;  // 1 or 2
    virtual void Bitrate(int kbps) = 0;           // constant bit rate

    // What a writer takes over when the encoder is attached to it.
    virtual LameSettings settings() const = 0;
};

}  // namespace varnel
