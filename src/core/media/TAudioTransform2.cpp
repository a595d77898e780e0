/*
 * Multiplies every sample of a frame by one gain, stepping the gain evenly from startLevel to
 * endLevel percent across the block.
 */
#include "media/TAudioTransform2.h"

namespace varnel {

void TAudioTransform2::Fade(SampleBlock& data, float startLevel, float endLevel) {
    const std::int64_t frames = data.frames();
    if (frames == 0) {
        return;
    }
    const double start = startLevel / 100.0;
    // Example: 100 to 0 over 5 frames gives gains 1, 0.75, 0.5, 0.25, 0; a single frame gets
    // startLevel.
    const double step = frames > 1 ? (endLevel - startLevel) / 100.0 / double(frames - 1) : 0.0;
    float* sample = data.samples.data();
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        const auto gain = static_cast<float>(start + step * double(frame));
        for (int c = 0; c < data.channels; ++c) {
            *sample++ *= gain;
        }
    }
}

}  // namespace varnel
