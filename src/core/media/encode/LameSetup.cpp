/*
 * Checks and applies a list of encoder settings to a new LAME encoder and settles its output
 * format. setUpLame first runs every setting through lameSettingProblem, so no encoder is created
 * for a list holding a bad value. It then starts LAME with callbacks that keep its last error,
 * replays the settings in order through Replay, and lets Replay fix rate, channels and stereo mode
 * before lame_init_params. Replay keeps the chosen rate, channel count, mode and mid/side flag
 * aside until settle, because presets and later settings may change them. A command-line setting
 * is parsed twice, once to check it and once to apply it.
 */
#include "media/encode/LameSetup.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/Error.h"
#include "media/encode/LameCommandLine.h"
#include "media/encode/LamePresets.h"

namespace varnel::media {
namespace {

using Kind = LameSetting::Kind;

// Read by isMp3SampleRate for checking and by nearestMp3SampleRate for picking a rate; kept in
// ascending order, so a tie in nearestMp3SampleRate goes to the lower rate.
constexpr std::array kMp3Rates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

// Indexed by Kind's numeric value, so the names must stay in the enum's declaration order; the
// static_assert below checks only the count, not the order.
const char* settingName(Kind kind) {
    static constexpr std::array kNames = {
        "VbrBitrate",    "VbrQuality",       "VbrMethod",         "StereoMode",
        "Quality",       "WriteVbrHeader",   "BitReservoir",      "AllowDiffBlockTypes",
        "ShortBlocks",   "DeEmphasis",       "IsoCompliance",     "EnforceMinBitrate",
        "AthControl",    "LowpassFrequency", "HighpassFrequency", "LowpassWidth",
        "HighpassWidth", "CrcChecksums",     "SampleRate",        "ChannelCount",
        "Bitrate",       "ApplyPreset",      "ApplyAltPreset",    "SetCommandLine",
    };
    static_assert(kNames.size() == static_cast<std::size_t>(Kind::CommandLine) + 1);
    return kNames[static_cast<std::size_t>(kind)];
}

// The bounds are inclusive and an in-range value gives an empty string. Example: Quality 12
// against 0..9 gives "Quality must be 0 to 9, not 12".
std::string outOfRange(Kind kind, int value, int lowest, int highest) {
    if (value >= lowest && value <= highest) {
        return {};
    }
    return std::string(settingName(kind)) + " must be " + std::to_string(lowest) + " to " +
           std::to_string(highest) + ", not " + std::to_string(value);
}

// LAME reports through printf-like callbacks without a context; its last
// error goes into the message of the failure it explains.
thread_local std::string lameError;

// The text is cut to 511 characters. Each call replaces the previous text, and trailing line
// breaks and blanks are removed so the message reads cleanly inside parentheses.
void keepLameError(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    lameError = text;
    while (!lameError.empty() && (lameError.back() == '\n' || lameError.back() == ' ')) {
        lameError.pop_back();
    }
}

// Used for LAME's debug and info output, which is dropped.
void ignoreLameMessage(const char*, va_list) {}

// The settings applied one after another; the output format is settled last,
// since a later choice of rate or channels overrides an earlier one.
class Replay {
public:
    explicit Replay(lame_global_flags* lame) : lame_(lame) {}

    // Values are used as array indices and offsets without further checks, so each setting must
    // already have passed lameSettingProblem.
    void apply(const LameSetting& setting) {
        const int v = setting.value;
        switch (setting.kind) {
            case Kind::VbrBitrate:
                lame_set_VBR_min_bitrate_kbps(lame_, v);
                break;
            case Kind::VbrQuality:
                lame_set_VBR_q(lame_, v);
                break;
            case Kind::VbrMethod: {
                static constexpr std::array kMethods = {vbr_off, vbr_default, vbr_rh, vbr_mtrh,
                                                        vbr_mtrh};
                // The value -1..3 is shifted by one: -1 gives vbr_off, 0 vbr_default, 1 vbr_rh,
                // and both 2 and 3 give vbr_mtrh.
                lame_set_VBR(lame_, kMethods[static_cast<std::size_t>(v + 1)]);
                break;
            }
            case Kind::StereoMode:
                // 1..4 picks a letter (1 is 's', 4 is 'd'). Going through setMode also fixes the
                // output at two channels.
                setMode("sjfd"[v - 1]);  // stereo, joint, forced joint, dual
                break;
            case Kind::Quality:
                lame_set_quality(lame_, v);
                break;
            case Kind::WriteVbrHeader:
                lame_set_bWriteVbrTag(lame_, v != 0);
                break;
            case Kind::BitReservoir:
                // The setting says whether the reservoir is used, and LAME's flag says whether it
                // is disabled, hence the inversion.
                lame_set_disable_reservoir(lame_, v == 0);
                break;
            case Kind::AllowDiffBlockTypes:
                lame_set_allow_diff_short(lame_, v != 0);
                break;
            case Kind::ShortBlocks:
                lame_set_no_short_blocks(lame_, v == 0);
                break;
            case Kind::DeEmphasis: {
                static constexpr std::array kEmphasis = {0, 1, 3};  // none, 50/15 us, CCITT J.17
                // Maps the setting's 0..2 onto LAME's emphasis codes, skipping code 2.
                lame_set_emphasis(lame_, kEmphasis[static_cast<std::size_t>(v)]);
                break;
            }
            case Kind::IsoCompliance:
                lame_set_strict_ISO(lame_, v != 0);
                break;
            case Kind::EnforceMinBitrate:
                lame_set_VBR_hard_min(lame_, v != 0);
                break;
            case Kind::AthControl:
                // All three flags are always written: 0 clears them all, and 1, 2 or 3 sets
                // exactly one, so a later AthControl fully replaces an earlier one.
                lame_set_ATHonly(lame_, v == 1);
                lame_set_noATH(lame_, v == 2);
                lame_set_ATHshort(lame_, v == 3);
                break;
            case Kind::LowpassFrequency:
                lame_set_lowpassfreq(lame_, v);
                break;
            case Kind::HighpassFrequency:
                lame_set_highpassfreq(lame_, v);
                break;
            case Kind::LowpassWidth:
                lame_set_lowpasswidth(lame_, v);
                break;
            case Kind::HighpassWidth:
                lame_set_highpasswidth(lame_, v);
                break;
            case Kind::CrcChecksums:
                lame_set_error_protection(lame_, v != 0);
                break;
            case Kind::SampleRate:
                // Only recorded here; settle applies it, so it wins over a rate chosen by an
                // earlier preset.
                rate_ = v;
                break;
            case Kind::ChannelCount:
                setChannels(v);
                break;
            case Kind::Bitrate:
                lame_set_brate(lame_, v);
                break;
            case Kind::Preset:
                // Presets are numbered from 1. namedPreset uses std::array::at, which throws for
                // numbers outside 1..kNamedPresetCount.
                applyPreset(namedPreset(v));
                break;
            case Kind::AltPreset:
                applyPreset(altPreset(v));
                break;
            case Kind::CommandLine:
                // Each option is replayed through the private overload at this point in the list,
                // so settings before and after the command line can override it or be overridden
                // by it.
                for (const LameOption& option : parseLameCommandLine(setting.text)) {
                    apply(option);
                }
                break;
        }
    }

    // Settles the output format; returns it as (rate, channels).
    std::pair<int, int> settle(int inputRate, int inputChannels) {
        // Without a chosen rate, the input rate is rounded to an MP3 rate (96000 becomes 48000,
        // 44100 stays). Input and output rates are set equal, so the caller must supply samples at
        // this rate. Without a chosen count, channels are capped at two (6 becomes 2).
        const int rate = rate_ != 0 ? rate_ : nearestMp3SampleRate(inputRate);
        const int channels = channels_ != 0 ? channels_ : std::min(inputChannels, 2);
        lame_set_in_samplerate(lame_, rate);
        lame_set_out_samplerate(lame_, rate);
        lame_set_num_channels(lame_, channels);
        // One channel always means MONO, whatever mode was chosen before; otherwise LAME keeps its
        // own default unless a mode was chosen.
        if (channels == 1) {
            lame_set_mode(lame_, MONO);
        } else if (mode_ != NOT_SET) {
            lame_set_mode(lame_, mode_);
        }
        // Forced mid/side applies only to two-channel output chosen with the letter f.
        lame_set_force_ms(lame_, channels == 2 && forceMs_);
        return {rate, channels};
    }

private:
    // The value is truncated to an int for every option except -V, which passes its fraction on.
    void apply(const LameOption& option) {
        using Op = LameOption::Kind;
        const int v = static_cast<int>(option.value);
        switch (option.kind) {
            case Op::Bitrate:
                lame_set_brate(lame_, v);
                // -b also sets the VBR minimum.
                lame_set_VBR_min_bitrate_kbps(lame_, v);
                break;
            case Op::MaxBitrate:
                lame_set_VBR_max_bitrate_kbps(lame_, v);
                break;
            case Op::VbrQuality:
                // VBR is switched on only when it is off, so a method chosen earlier with -v or
                // --vbr-old survives a later -V.
                if (lame_get_VBR(lame_) == vbr_off) {
                    lame_set_VBR(lame_, vbr_default);
                }
                lame_set_VBR_quality(lame_, static_cast<float>(option.value));
                break;
            case Op::Quality:
                lame_set_quality(lame_, v);
                break;
            case Op::Mode:
                // The value holds the character code of the mode letter.
                setMode(static_cast<char>(v));
                break;
            case Op::Crc:
                lame_set_error_protection(lame_, 1);
                break;
            case Op::Abr:
                lame_set_VBR(lame_, vbr_abr);
                lame_set_VBR_mean_bitrate_kbps(lame_, v);
                break;
            case Op::Cbr:
                lame_set_VBR(lame_, vbr_off);
                break;
            case Op::VbrMethod:
                lame_set_VBR(lame_, static_cast<vbr_mode>(v));
                break;
            case Op::Preset:
                lame_set_preset(lame_, v);
                break;
            case Op::CbrPreset:
                // The same number is given to lame_set_preset, then CBR is forced at that rate as
                // the bit rate.
                lame_set_preset(lame_, v);
                lame_set_VBR(lame_, vbr_off);
                lame_set_brate(lame_, v);
                break;
            case Op::Lowpass:
                lame_set_lowpassfreq(lame_, v);
                break;
            case Op::Highpass:
                lame_set_highpassfreq(lame_, v);
                break;
            case Op::LowpassWidth:
                lame_set_lowpasswidth(lame_, v);
                break;
            case Op::HighpassWidth:
                lame_set_highpasswidth(lame_, v);
                break;
            case Op::Resample:
                rate_ = v;
                break;
            case Op::NoReservoir:
                lame_set_disable_reservoir(lame_, 1);
                break;
            case Op::StrictIso:
                lame_set_strict_ISO(lame_, 1);
                break;
            case Op::NoAth:
                lame_set_noATH(lame_, 1);
                break;
            case Op::AthOnly:
                lame_set_ATHonly(lame_, 1);
                break;
            case Op::AthShort:
                lame_set_ATHshort(lame_, 1);
                break;
            case Op::NsSafeJoint:
                // Sets the bit with value 2 and keeps the other bits LAME already holds.
                lame_set_exp_nspsytune(lame_, lame_get_exp_nspsytune(lame_) | 2);
                break;
            case Op::HardMinBitrate:
                lame_set_VBR_hard_min(lame_, 1);
                break;
            case Op::NoInfoTag:
                lame_set_bWriteVbrTag(lame_, 0);
                break;
            case Op::Emphasis:
                // The parser already converted the letter or number to LAME's code, unlike
                // DeEmphasis above.
                lame_set_emphasis(lame_, v);
                break;
        }
    }

    // A mode as LAME's -m names it: s, j, f (joint, always mid/side), d or m.
    void setMode(char letter) {
        // A letter other than s, j, f, d or m ends up as JOINT_STEREO. Any stereo letter forces
        // two channels, even for mono input.
        if (letter == 'm') {
            setChannels(1);
            return;
        }
        mode_ = letter == 's' ? STEREO : letter == 'd' ? DUAL_CHANNEL : JOINT_STEREO;
        forceMs_ = letter == 'f';
        channels_ = 2;
    }

    // Moving from one channel back to two clears MONO so LAME chooses again; a stereo mode chosen
    // earlier is kept.
    void setChannels(int channels) {
        channels_ = channels;
        if (channels == 1) {
            mode_ = MONO;
        } else if (mode_ == MONO) {
            mode_ = NOT_SET;
        }
    }

    // A preset decides the rate and channels as well; where it names none the
    // input's are kept.
    void applyPreset(const NamedPreset& preset) {
        // Clears every earlier format choice so that nothing set before the preset survives it.
        // Example: preset 1 ends with rate 8000 and one channel, while preset 9 keeps the input's
        // rate with STEREO.
        lame_set_preset(lame_, preset.lamePreset);
        rate_ = preset.sampleRate;
        channels_ = 0;
        mode_ = NOT_SET;
        forceMs_ = false;
        if (preset.mode == MONO) {
            setChannels(1);
        } else if (preset.mode != NOT_SET) {
            mode_ = preset.mode;
        }
    }

    // Not owned; LameStream's pointer closes the encoder.
    lame_global_flags* lame_;
    // Not chosen yet: 0 (the input's rate and channels) and NOT_SET (LAME's mode).
    int rate_ = 0;
    int channels_ = 0;
    MPEG_mode mode_ = NOT_SET;
    bool forceMs_ = false;
};

}  // namespace

void LameCloser::operator()(lame_global_struct* lame) const {
    lame_close(lame);
}

bool isMp3SampleRate(int hz) {
    return std::find(kMp3Rates.begin(), kMp3Rates.end(), hz) != kMp3Rates.end();
}

// Picks the rate with the smallest distance; min_element keeps the first of equal ones. Example:
// 10000 Hz is 2000 from 8000 and 1025 from 11025, so it gives 11025.
int nearestMp3SampleRate(double hz) {
    return *std::min_element(kMp3Rates.begin(), kMp3Rates.end(),
                             [hz](int a, int b) { return std::abs(a - hz) < std::abs(b - hz); });
}

std::string lameSettingProblem(const LameSetting& setting) {
    const int v = setting.value;
    switch (setting.kind) {
        case Kind::VbrBitrate:
        case Kind::Bitrate:
            return outOfRange(setting.kind, v, 8, 320);
        case Kind::VbrQuality:
        case Kind::Quality:
            return outOfRange(setting.kind, v, 0, 9);
        case Kind::VbrMethod:
            return outOfRange(setting.kind, v, -1, 3);
        case Kind::StereoMode:
            return outOfRange(setting.kind, v, 1, 4);
        case Kind::DeEmphasis:
            return outOfRange(setting.kind, v, 0, 2);
        case Kind::AthControl:
            return outOfRange(setting.kind, v, 0, 3);
        case Kind::LowpassFrequency:
        case Kind::HighpassFrequency:
        case Kind::LowpassWidth:
        case Kind::HighpassWidth:
            return outOfRange(setting.kind, v, -1, 50000);
        case Kind::SampleRate:
            return isMp3SampleRate(v) ? std::string()
                                      : std::to_string(v) + " Hz is not an MP3 sample rate";
        case Kind::ChannelCount:
            return outOfRange(setting.kind, v, 1, 2);
        case Kind::Preset:
            return outOfRange(setting.kind, v, 1, kNamedPresetCount);
        case Kind::AltPreset:
            return outOfRange(setting.kind, v, 1, kAltPresetCount);
        case Kind::CommandLine:
            // The parsed options are discarded; only the parser's error message is wanted.
            try {
                parseLameCommandLine(setting.text);
            } catch (const SettingsError& e) {
                return e.what();
            }
            return {};
        default:  // the switches: any value is on or off
            return {};
    }
}

LameStream setUpLame(const LameSettings& settings, int inputRate, int inputChannels,
                     const std::filesystem::path& target) {
    // Checks every setting before an encoder exists, so a bad setting costs no LAME instance.
    for (const LameSetting& setting : settings) {
        const std::string problem = lameSettingProblem(setting);
        if (!problem.empty()) {
            throw SettingsError(describe("Cannot create", target, problem));
        }
    }
    LameStream stream;
    stream.lame.reset(lame_init());
    if (!stream.lame) {
        throw MediaError(describe("Cannot create", target, "the MP3 encoder cannot start"));
    }
    lame_global_flags* lame = stream.lame.get();
    // The error callback is installed before any setting is applied, so LAME errors raised while
    // applying settings or in lame_init_params are captured.
    lame_set_errorf(lame, keepLameError);
    lame_set_debugf(lame, ignoreLameMessage);
    lame_set_msgf(lame, ignoreLameMessage);
    // Tags are written by the tag writer, after the audio.
    lame_set_write_id3tag_automatic(lame, 0);

    Replay replay(lame);
    for (const LameSetting& setting : settings) {
        replay.apply(setting);
    }
    // settle must come after every apply, since the settings only record the format choices.
    std::tie(stream.sampleRate, stream.channels) = replay.settle(inputRate, inputChannels);

    // lameError is thread_local and outlives calls, so an old message from this thread must not be
    // blamed on this failure.
    lameError.clear();
    // On a throw, stream's deleter closes the encoder.
    if (lame_init_params(lame) < 0) {
        throw SettingsError(describe("Cannot create", target,
                                     "the MP3 encoder refused its settings" +
                                         (lameError.empty() ? "" : " (" + lameError + ")")));
    }
    return stream;
}

}  // namespace varnel::media
