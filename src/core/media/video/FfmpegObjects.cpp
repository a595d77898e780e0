#include "media/video/FfmpegObjects.h"

#include <new>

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
    if (context->pb != nullptr && !(context->oformat->flags & AVFMT_NOFILE)) {
        avio_closep(&context->pb);
    }
    avformat_free_context(context);
}

Frame makeFrame() {
    Frame frame(av_frame_alloc());
    if (!frame) {
        throw std::bad_alloc();
    }
    return frame;
}

Packet makePacket() {
    Packet packet(av_packet_alloc());
    if (!packet) {
        throw std::bad_alloc();
    }
    return packet;
}

std::string averrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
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
    av_channel_layout_uninit(&channels);
    Resampler resampler(raw);
    if (err >= 0) {
        err = swr_init(resampler.get());
    }
    if (err < 0) {
        throw MediaError("Cannot convert samples from " + sampleFormatName(from) + " to " +
                         sampleFormatName(to) + ": " + averrorText(err));
    }
    return resampler;
}

}  // namespace varnel::media::video
