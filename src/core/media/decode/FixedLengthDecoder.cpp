/*
 * Holds the format and length a derived class sets with setFormat, plus a read position. read()
 * clips each request to the frames left and only then calls the derived decode().
 */
#include "media/decode/FixedLengthDecoder.h"

#include <algorithm>

#include "media/decode/Duration.h"

namespace varnel::media {

void FixedLengthDecoder::setFormat(int sampleRate, int channels, std::int64_t length) {
    sampleRate_ = sampleRate;
    channels_ = channels;
    length_ = length;
}

std::int64_t FixedLengthDecoder::durationMs() {
    return millisecondsOf(length_, sampleRate_);
}

std::int64_t FixedLengthDecoder::read(float* interleaved, std::int64_t maxFrames) {
    // With length 100, position 90 and a request of 64, this gives 10. At the end, or for a
    // negative request, it gives 0, and decode is not called.
    const std::int64_t frames = std::max<std::int64_t>(std::min(length_ - position_, maxFrames), 0);
    if (frames > 0) {
        decode(interleaved, frames);
        position_ += frames;
    }
    return frames;
}

}  // namespace varnel::media
