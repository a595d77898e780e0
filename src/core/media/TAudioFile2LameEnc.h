#pragma once

#include <string>

#include "media/IAudioFile2LameEnc.h"

namespace varnel {

// The MP3 encoder's settings, kept in the order they were last made: a setting
// of a kind made before replaces the earlier one and moves to the end, so that
// an MP3 writer replaying them gets what was set last. Values LAME cannot take
// are refused at once with SettingsError.
class TAudioFile2LameEnc : public IAudioFile2LameEnc {
public:
    void SetCommandLine(const std::string& options) override;
    void ApplyPreset(int preset) override;
    void ApplyAltPreset(int altPreset) override;

    void VbrBitrate(int kbps) override;
    void VbrQuality(int quality) override;
    void VbrMethod(int method) override;
    void StereoMode(int mode) override;
    void Quality(int quality) override;
    void WriteVbrHeader(bool on) override;
    void BitReservoir(bool on) override;
    void AllowDiffBlockTypes(bool on) override;
    void ShortBlocks(bool on) override;
    void DeEmphasis(int mode) override;
    void IsoCompliance(bool on) override;
    void EnforceMinBitrate(bool on) override;
    void AthControl(int mode) override;
    void LowpassFrequency(int hz) override;
    void HighpassFrequency(int hz) override;
    void LowpassWidth(int hz) override;
    void HighpassWidth(int hz) override;
    void CrcChecksums(bool on) override;
    void SampleRate(int hz) override;
    void ChannelCount(int channels) override;
    void Bitrate(int kbps) override;

    LameSettings settings() const override { return settings_; }

private:
    void set(LameSetting::Kind kind, int value, std::string text = {});

    LameSettings settings_;
};

}  // namespace varnel
