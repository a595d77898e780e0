/*
 * Every setter goes through set(). set() builds a LameSetting, asks lameSettingProblem about it,
 * and throws SettingsError if the answer is not empty. An accepted setting removes any earlier one
 * of its kind and goes to the end. settings_ therefore holds at most one setting per kind, ordered
 * by when each kind was last set. Flags travel as 0 or 1 in value, and only the command line
 * carries text.
 */
#include "media/TAudioFile2LameEnc.h"

#include <algorithm>

#include "base/Error.h"
#include "media/encode/LameSetup.h"

namespace varnel {

using Kind = LameSetting::Kind;

// Checking comes before the erase, so a refused value keeps the earlier setting of its kind.
// Example: Quality 2, Bitrate 192, then Quality 5 leaves Bitrate 192 followed by Quality 5.
void TAudioFile2LameEnc::set(LameSetting::Kind kind, int value, std::string text) {
    LameSetting setting{kind, value, std::move(text)};
    const std::string problem = media::lameSettingProblem(setting);
    if (!problem.empty()) {
        // A command line's problem names its option already.
        throw SettingsError(setting.kind == Kind::CommandLine ? problem
                                                              : "MP3 encoder: " + problem);
    }
    std::erase_if(settings_, [&](const LameSetting& s) { return s.kind == setting.kind; });
    settings_.push_back(std::move(setting));
}

void TAudioFile2LameEnc::SetCommandLine(const std::string& options) {
    // The text is parsed here so that a mistake shows when it is made; the
    // writer parses it again when it replays the settings.
    set(Kind::CommandLine, 0, options);
}

void TAudioFile2LameEnc::ApplyPreset(int preset) {
    set(Kind::Preset, preset);
}
void TAudioFile2LameEnc::ApplyAltPreset(int altPreset) {
    set(Kind::AltPreset, altPreset);
}
void TAudioFile2LameEnc::VbrBitrate(int kbps) {
    set(Kind::VbrBitrate, kbps);
}
void TAudioFile2LameEnc::VbrQuality(int quality) {
    set(Kind::VbrQuality, quality);
}
void TAudioFile2LameEnc::VbrMethod(int method) {
    set(Kind::VbrMethod, method);
}
void TAudioFile2LameEnc::StereoMode(int mode) {
    set(Kind::StereoMode, mode);
}
void TAudioFile2LameEnc::Quality(int quality) {
    set(Kind::Quality, quality);
}
// The bool converts to 1 or 0 in value.
void TAudioFile2LameEnc::WriteVbrHeader(bool on) {
    set(Kind::WriteVbrHeader, on);
}
void TAudioFile2LameEnc::BitReservoir(bool on) {
    set(Kind::BitReservoir, on);
}
void TAudioFile2LameEnc::AllowDiffBlockTypes(bool on) {
    set(Kind::AllowDiffBlockTypes, on);
}
void TAudioFile2LameEnc::ShortBlocks(bool on) {
    set(Kind::ShortBlocks, on);
}
void TAudioFile2LameEnc::DeEmphasis(int mode) {
    set(Kind::DeEmphasis, mode);
}
void TAudioFile2LameEnc::IsoCompliance(bool on) {
    set(Kind::IsoCompliance, on);
}
void TAudioFile2LameEnc::EnforceMinBitrate(bool on) {
    set(Kind::EnforceMinBitrate, on);
}
void TAudioFile2LameEnc::AthControl(int mode) {
    set(Kind::AthControl, mode);
}
void TAudioFile2LameEnc::LowpassFrequency(int hz) {
    set(Kind::LowpassFrequency, hz);
}
void TAudioFile2LameEnc::HighpassFrequency(int hz) {
    set(Kind::HighpassFrequency, hz);
}
void TAudioFile2LameEnc::LowpassWidth(int hz) {
    set(Kind::LowpassWidth, hz);
}
void TAudioFile2LameEnc::HighpassWidth(int hz) {
    set(Kind::HighpassWidth, hz);
}
void TAudioFile2LameEnc::CrcChecksums(bool on) {
    set(Kind::CrcChecksums, on);
}
void TAudioFile2LameEnc::SampleRate(int hz) {
    set(Kind::SampleRate, hz);
}
void TAudioFile2LameEnc::ChannelCount(int channels) {
    set(Kind::ChannelCount, channels);
}
void TAudioFile2LameEnc::Bitrate(int kbps) {
    set(Kind::Bitrate, kbps);
}

}  // namespace varnel
