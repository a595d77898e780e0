#pragma once

#include <cstdint>

namespace varnel::media {

// Playing time of a number of frames, to the nearest millisecond.
inline std::int64_t millisecondsOf(std::int64_t frames, int sampleRate) {
    return sampleRate > 0 ? (frames * 1000 + sampleRate / 2) / sampleRate : 0;
}

}  // namespace varnel::media
