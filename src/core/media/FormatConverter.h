#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/FfmpegHandles.h"

namespace varnel::media {

// Converts interleaved float samples between rates and channel counts. Mono to
// stereo copies the channel to both sides and stereo to mono takes the mean,
// so levels stay as they were; other layouts use libswresample's downmix.
class FormatConverter {
public:
    FormatConverter(int inRate, int inChannels, int outRate, int outChannels);
    ~FormatConverter();
    FormatConverter(const FormatConverter&) = delete;
    FormatConverter& operator=(const FormatConverter&) = delete;

    int inRate() const { return inRate_; }
    int inChannels() const { return inChannels_; }

    // Converts a run of frames; the output may hold fewer or more frames than
    // the input while the resampler buffers.
    const std::vector<float>& convert(const float* interleaved, std::int64_t frames);
    // Whatever the resampler still holds, at the end of the stream.
    const std::vector<float>& flush();

private:
    const std::vector<float>& run(const float* interleaved, std::int64_t frames);

    int inRate_;
    int inChannels_;
    int outRate_;
    int outChannels_;
    ffmpeg::ResamplerPtr swr_;  // null when nothing needs converting
    std::vector<float> out_;
};

}  // namespace varnel::media
