/*
 * Frees RealMedia output contexts and builds sample-format converters. The freer closes the
 * context's file only when the format writes through one. The converter keeps the rate and layout
 * fixed on both sides, so only the sample format changes.
 */
#include "media/video/FfmpegObjects.h"

#include "base/Error.h"

namespace varnel::media::video {
namespace {

std::string sampleFormatName(AVSampleFormat format) {
    const char* name = av_get_sample_fmt_name(format);
    return name != nullptr ? name : "an unknown sample format";
}

}  // namespace

void OutputFormatFreer::operator()(AVFormatContext* context) const {
    if (context == nullptr) {
        return;
    }
    // A format flagged AVFMT_NOFILE writes through no AVIOContext, so pb is closed only for the
    // others; avio_closep also nulls pb before the context is freed.
    if (context->pb != nullptr && !(context->oformat->flags & AVFMT_NOFILE)) {
        avio_closep(&context->pb);
    }
    avformat_free_context(context);
}

Resampler makeSampleFormatConverter(int sampleRate, const AVChannelLayout& layout,
                                    AVSampleFormat from, AVSampleFormat to) {
    AVChannelLayout channels{};
    int err = av_channel_layout_copy(&channels, &layout);
    SwrContext* raw = nullptr;
    if (err >= 0) {
        err = swr_alloc_set_opts2(&raw, &channels, to, sampleRate, &channels, from, sampleRate, 0,
                                  nullptr);
    }
    // The local layout copy is released on every path, whether allocation succeeded or not.
    av_channel_layout_uninit(&channels);
    // raw is wrapped before swr_init, so a failing init still frees it through the Resampler.
    Resampler resampler(raw);
    if (err >= 0) {
        err = swr_init(resampler.get());
    }
    if (err < 0) {
        throw MediaError("Cannot convert samples from " + sampleFormatName(from) + " to " +
                         sampleFormatName(to) + ": " + ffmpeg::errorText(err));
    }
    return resampler;
}

}  // namespace varnel::media::video
