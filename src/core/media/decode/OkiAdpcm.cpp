/*
 * Decodes 4-bit OKI ADPCM nibbles one at a time into samples in -2048..2047. A predictor and a
 * step index are kept between calls, so nibbles must be fed in stream order.
 */
#include "media/decode/OkiAdpcm.h"

#include <algorithm>
#include <array>

namespace varnel::media {

namespace {

// Step sizes, indexed by stepIndex_, which decode keeps within 0..48.
constexpr std::array<int, 49> kSteps = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,   45,   50,   55,   60,  66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209,  230,  253,  279,  307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};

// Magnitudes 0 to 3 move the step index down one; 4 to 7 move it up by 2, 4, 6 or 8.
constexpr std::array<int, 8> kStepMoves = {-1, -1, -1, -1, 2, 4, 6, 8};

}  // namespace

int OkiAdpcm::step() const {
    return kSteps[static_cast<std::size_t>(stepIndex_)];
}

int OkiAdpcm::decode(int nibble) {
    const int magnitude = nibble & 7;
    // (2m + 1) / 8 of the step: the exact form of step/8 + m's bits times step/4, /2, /1.
    const int difference = ((2 * magnitude + 1) * step()) >> 3;
    // Bit 3 is the sign; the predictor is held to the 12-bit signed range.
    predictor_ = std::clamp(predictor_ + ((nibble & 8) ? -difference : difference), -2048, 2047);
    stepIndex_ = std::clamp(stepIndex_ + kStepMoves[static_cast<std::size_t>(magnitude)], 0,
                            static_cast<int>(kSteps.size()) - 1);
    return predictor_;
}

}  // namespace varnel::media
