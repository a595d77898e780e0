/*
 * Converts interleaved float audio between sample rates and channel counts with libswresample.
 * When both already match, no resampler is made and convert only copies. Every result is a
 * reference to one reused buffer, valid until the next convert or flush; flush drains what the
 * resampler still holds.
 */
#include "media/FormatConverter.h"

#include <algorithm>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include "base/Error.h"

namespace varnel::media {
FormatConverter::FormatConverter(int inRate, int inChannels, int outRate, int outChannels)
    : inRate_(inRate), inChannels_(inChannels), outRate_(outRate), outChannels_(outChannels) {
    if (inRate <= 0 || inChannels <= 0 || outRate <= 0 || outChannels <= 0) {
        throw MediaError("Unsupported audio format: " + std::to_string(inRate) + " Hz, " +
                         std::to_string(inChannels) + " channels to " + std::to_string(outRate) +
                         " Hz, " + std::to_string(outChannels) + " channels");
    }
    // swr_ stays null here, which convert and flush check.
    if (inRate == outRate && inChannels == outChannels) {
        return;
    }
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, inChannels);
    av_channel_layout_default(&outLayout, outChannels);
    SwrContext* raw = nullptr;
    int err = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout,
                                  AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
    swr_.reset(raw);
    // Both counts are positive here, so a sum of 3 means one mono and one stereo side.
    if (err >= 0 && inChannels + outChannels == 3) {
        // Mono <-> stereo keeps the level: copy to both sides, or take the mean.
        const double up[] = {1.0, 1.0};
        const double down[] = {0.5, 0.5};
        // The last argument is the matrix stride: 1 for the 2x1 up matrix, 2 for the 1x2 down one.
        // It is set before swr_init.
        err = swr_set_matrix(swr_.get(), inChannels == 1 ? up : down, inChannels);
    }
    if (err >= 0) {
        err = swr_init(swr_.get());
    }
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (err < 0) {
        throw MediaError("Cannot convert audio from " + std::to_string(inRate) + " Hz to " +
                         std::to_string(outRate) + " Hz: " + ffmpeg::errorText(err));
    }
}

FormatConverter::~FormatConverter() = default;

const std::vector<float>& FormatConverter::convert(const float* interleaved, std::int64_t frames) {
    if (!swr_) {
        out_.assign(interleaved, interleaved + frames * inChannels_);
        return out_;
    }
    return run(interleaved, frames);
}

const std::vector<float>& FormatConverter::flush() {
    if (!swr_) {
        out_.clear();
        return out_;
    }
    return run(nullptr, 0);
}

const std::vector<float>& FormatConverter::run(const float* interleaved, std::int64_t frames) {
    // swr_get_out_samples bounds the output for these frames plus what the resampler buffers; 16
    // spare frames add margin, and a negative result counts as 0.
    const int capacity = swr_get_out_samples(swr_.get(), static_cast<int>(frames));
    out_.resize(static_cast<std::size_t>(std::max(capacity, 0) + 16) * outChannels_);
    auto* outPtr = reinterpret_cast<uint8_t*>(out_.data());
    const auto* inPtr = reinterpret_cast<const uint8_t*>(interleaved);
    const int done = swr_convert(swr_.get(), &outPtr, capacity + 16, interleaved ? &inPtr : nullptr,
                                 static_cast<int>(frames));
    if (done < 0) {
        throw MediaError("Cannot convert audio: " + ffmpeg::errorText(done));
    }
    // Shrinks to the frames actually produced.
    out_.resize(static_cast<std::size_t>(done) * outChannels_);
    return out_;
}

}  // namespace varnel::media
