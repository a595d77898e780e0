#include "media/encode/LamePresets.h"

#include <array>

namespace varnel::media {
namespace {

// The old named presets are gone from LAME, so each becomes the ABR rate it
// stood for, with the channel mode and sample rate its name implies.
//
// ApplyPreset     LAME preset       mode          rate
//  1 Phone        ABR  16 kbit/s    mono          8000 Hz
//  2 SW           ABR  24 kbit/s    mono         11025 Hz
//  3 AM           ABR  40 kbit/s    mono         16000 Hz
//  4 FM           ABR 112 kbit/s    joint stereo 32000 Hz (FM carries 15 kHz)
//  5 Voice        ABR  56 kbit/s    mono         32000 Hz
//  6 Radio        ABR 112 kbit/s    joint stereo input
//  7 Tape         ABR 128 kbit/s    joint stereo input
//  8 HiFi         ABR 160 kbit/s    joint stereo input
//  9 CD           ABR 192 kbit/s    stereo       input
// 10 Studio       ABR 256 kbit/s    stereo       input
// 11 R3Mix        R3MIX             LAME's       input
constexpr std::array<NamedPreset, kNamedPresetCount> kPresets = {{
    {16, MONO, 8000},
    {24, MONO, 11025},
    {40, MONO, 16000},
    {112, JOINT_STEREO, 32000},
    {56, MONO, 32000},
    {112, JOINT_STEREO, 0},
    {128, JOINT_STEREO, 0},
    {160, JOINT_STEREO, 0},
    {192, STEREO, 0},
    {256, STEREO, 0},
    {R3MIX, NOT_SET, 0},
}};

// ApplyAltPreset  LAME preset
//  1 Fast Standard  STANDARD_FAST (-V 2, fast)
//  2 Standard       STANDARD      (-V 2)
//  3 Fast Extreme   EXTREME_FAST  (-V 0, fast)
//  4 Extreme        EXTREME       (-V 0)
//  5 Insane         INSANE        (320 kbit/s CBR)
constexpr std::array<NamedPreset, kAltPresetCount> kAltPresets = {{
    {STANDARD_FAST, NOT_SET, 0},
    {STANDARD, NOT_SET, 0},
    {EXTREME_FAST, NOT_SET, 0},
    {EXTREME, NOT_SET, 0},
    {INSANE, NOT_SET, 0},
}};

}  // namespace

const NamedPreset& namedPreset(int number) {
    return kPresets.at(static_cast<std::size_t>(number - 1));
}

const NamedPreset& altPreset(int number) {
    return kAltPresets.at(static_cast<std::size_t>(number - 1));
}

}  // namespace varnel::media
