#pragma once

#include <cstdint>
#include <vector>

#include "media/AudioDecoder.h"

namespace varnel::test {

// Reads a decoder to its end in blocks of `block` frames.
inline std::vector<float> readAll(media::AudioDecoder& decoder, std::int64_t block) {
    std::vector<float> samples;
    std::vector<float> buffer(static_cast<std::size_t>(block * decoder.channels()));
    for (;;) {
        const std::int64_t frames = decoder.read(buffer.data(), block);
        if (frames == 0) {
            return samples;
        }
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + frames * decoder.channels());
    }
}

}  // namespace varnel::test
