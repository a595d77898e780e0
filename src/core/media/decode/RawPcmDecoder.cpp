/*
 * Decodes headerless 16-bit little-endian stereo PCM. The constructor fixes the length at the
 * whole 4-byte frames in the file, and decode reads the requested frames in order in chunks of at
 * most 16 KiB, scaling each sample into floats from -1 up to just under 1.
 */
#include "media/decode/RawPcmDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace varnel::media {

namespace {
constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kFrameBytes = 2 * kChannels;
}  // namespace

RawPcmDecoder::RawPcmDecoder(const std::filesystem::path& file) : FixedLengthDecoder(file) {
    // A trailing partial frame is no sound: it is ignored.
    setFormat(kSampleRate, kChannels, source().size() / kFrameBytes);
}

void RawPcmDecoder::decode(float* interleaved, std::int64_t frames) {
    std::array<std::uint8_t, 16384> bytes;
    std::int64_t samples = frames * kChannels;
    while (samples > 0) {
        // At most 8192 samples per chunk, since each sample takes two bytes of the buffer.
        const std::size_t chunk = std::min<std::int64_t>(samples, bytes.size() / 2);
        source().readExactly(bytes.data(), chunk * 2);
        for (std::size_t i = 0; i < chunk; ++i) {
            // Low byte first; the cast to int16_t makes 0xFFFF read as -1, which scales to
            // -1/32768.
            const auto value = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            *interleaved++ = value / 32768.0f;
        }
        samples -= static_cast<std::int64_t>(chunk);
    }
}

}  // namespace varnel::media
