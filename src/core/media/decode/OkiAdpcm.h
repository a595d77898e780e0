#pragma once

#include <cstdint>

namespace varnel::media {

// The Dialogic (OKI) 4-bit ADPCM of ".vox" files: 12-bit samples, one nibble
// each, high nibble of a byte first. Both ends start from silence at the
// smallest step.
class OkiAdpcm {
public:
    // Decodes one nibble (0..15) into a sample in -2048..2047.
    int decode(int nibble);

    int predictor() const { return predictor_; }
    int step() const;

private:
    int predictor_ = 0;
    int stepIndex_ = 0;
};

}  // namespace varnel::media
