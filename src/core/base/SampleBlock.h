#pragma once

#include <cstdint>
#include <vector>

namespace varnel {

// A block of PCM samples handed from the reader through the fader to a writer.
// Samples are interleaved 32-bit floats in [-1, 1]; the block knows its channel
// count so that its length in frames is exact.
struct SampleBlock {
    int channels = 0;
    std::vector<float> samples;

    std::int64_t frames() const {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
    bool empty() const { return frames() == 0; }

    // The upper bound of the block seen as a zero-based array: below 2 at the
    // end of a source.
    std::int64_t upperBound() const { return static_cast<std::int64_t>(samples.size()) - 1; }
};

}  // namespace varnel
