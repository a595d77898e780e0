#pragma once

#include <filesystem>
#include <optional>

#include "media/decode/FixedLengthDecoder.h"
#include "media/decode/OkiAdpcm.h"

namespace varnel::media {

// ".vox": Dialogic OKI ADPCM, 8000 Hz mono, no header; two samples a byte.
// Decoded here rather than by FFmpeg's adpcm_ima_oki: FFmpeg has no demuxer
// for headerless VOX, and the few lines below give the exact length from the
// size with no codec context to feed.
class VoxDecoder final : public FixedLengthDecoder {
public:
    explicit VoxDecoder(const std::filesystem::path& file);

private:
    void decode(float* interleaved, std::int64_t frames) override;

    OkiAdpcm adpcm_;
    std::optional<int> lowNibble_;  // the second half of a byte a block ended in
};

}  // namespace varnel::media
