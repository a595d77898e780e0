#pragma once

#include <optional>

#include "media/LoudnessMeter.h"

namespace varnel {

class SettingsStore;

// Which ReplayGain tags outputs get: none, the track's values, or the track's
// and its album's.
enum class GainTags { Off, Track, Album };

// What a run does about loudness: tags measured while encoding, and a gain
// that brings every output (or every album) to one loudness.
struct LoudnessChoice {
    GainTags tags = GainTags::Off;
    media::PeakKind peak = media::PeakKind::True;
    // The loudness outputs are brought to, in LUFS; unset leaves them as they are.
    std::optional<double> normaliseLufs;
    // Gives all rows of an album one gain, so its songs keep their balance.
    bool normaliseAlbum = false;
    // The highest peak a normalised output may have, in dBTP (dBFS for sample peaks).
    double ceilingDb = -1.0;

    bool measures() const { return tags != GainTags::Off || normaliseLufs.has_value(); }
    bool operator==(const LoudnessChoice&) const = default;
};

// The stored choice.
LoudnessChoice readLoudnessChoice(const SettingsStore& settings);

}  // namespace varnel
