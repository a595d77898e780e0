#pragma once

#include <filesystem>

#include "media/decode/FixedLengthDecoder.h"

namespace varnel::media {

// ".raw": 16-bit signed little-endian PCM, 44100 Hz stereo, no header.
class RawPcmDecoder final : public FixedLengthDecoder {
public:
    explicit RawPcmDecoder(const std::filesystem::path& file);

private:
    void decode(float* interleaved, std::int64_t frames) override;
};

}  // namespace varnel::media
