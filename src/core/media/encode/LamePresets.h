#pragma once

#include <lame/lame.h>

namespace varnel::media {

// A preset of the MP3 encoder as LAME 3.100 does it: a value for
// lame_set_preset, with the channel mode and sample rate the preset implies
// (NOT_SET: LAME's choice of mode; 0: the input's rate).
struct NamedPreset {
    int lamePreset;
    MPEG_mode mode;
    int sampleRate;
};

constexpr int kNamedPresetCount = 11;
constexpr int kAltPresetCount = 5;

// ApplyPreset 1..kNamedPresetCount ("Phone" .. "R3Mix").
const NamedPreset& namedPreset(int number);
// ApplyAltPreset 1..kAltPresetCount ("Fast Standard" .. "Insane").
const NamedPreset& altPreset(int number);

}  // namespace varnel::media
