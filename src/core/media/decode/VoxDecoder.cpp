/*
 * Decodes headerless OKI ADPCM as 8000 Hz mono, two samples per byte with the high nibble first,
 * through one OkiAdpcm whose state carries across calls. When a request ends in the middle of a
 * byte, the unused low nibble is kept and decoded first by the next call, so the samples stay
 * continuous however the frames are split.
 */
#include "media/decode/VoxDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace varnel::media {

namespace {
constexpr int kSampleRate = 8000;
constexpr float kScale = 1.0f / 2048.0f;
}  // namespace

VoxDecoder::VoxDecoder(const std::filesystem::path& file) : FixedLengthDecoder(file) {
    // Two samples per byte: a 4000-byte file gives 8000 frames, one second.
    setFormat(kSampleRate, 1, source().size() * 2);
}

void VoxDecoder::decode(float* interleaved, std::int64_t frames) {
    if (lowNibble_ && frames > 0) {
        *interleaved++ = adpcm_.decode(*lowNibble_) * kScale;
        lowNibble_.reset();
        --frames;
    }
    std::array<std::uint8_t, 8192> bytes;
    while (frames > 0) {
        // (frames + 1) / 2 bytes cover an odd count: 5 frames read 3 bytes, and the last byte's
        // low nibble waits in lowNibble_.
        const std::size_t chunk = std::min<std::int64_t>((frames + 1) / 2, bytes.size());
        source().readExactly(bytes.data(), chunk);
        for (std::size_t i = 0; i < chunk; ++i) {
            *interleaved++ = adpcm_.decode(bytes[i] >> 4) * kScale;
            if (--frames == 0) {
                lowNibble_ = bytes[i] & 0x0F;
                break;
            }
            *interleaved++ = adpcm_.decode(bytes[i] & 0x0F) * kScale;
            --frames;
        }
    }
}

}  // namespace varnel::media
