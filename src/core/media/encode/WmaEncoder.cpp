#include "media/encode/WmaEncoder.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "base/Error.h"

namespace varnel::media {
namespace {

constexpr int kChunkFrames = 4096;

}  // namespace

WmaEncoder::WmaEncoder(const WmaFormat& format, const std::filesystem::path& file,
                       const std::filesystem::path& target)
    : profile_(wmaProfile(format.profile)),
      target_(target),
      frame_(video::makeFrame()),
      packet_(video::makePacket()),
      planes_(static_cast<std::size_t>(profile_.channels)) {
    openOutputFile(file);
    openEncoder();
    writeHeader();
    fifo_.reset(av_audio_fifo_alloc(encoder_->sample_fmt, profile_.channels, encoder_->frame_size));
    if (!fifo_) {
        throw std::bad_alloc();
    }
    addSilence();
}

// A WMA decoder gives back one frame less than the encoder made, since its
// first frame only primes it, but wmav2 makes no priming frame: without a
// frame of silence ahead the decoded audio would lose its first frame.
void WmaEncoder::addSilence() {
    const std::vector<float> silence(
        static_cast<std::size_t>(encoder_->frame_size) * profile_.channels, 0.0f);
    addSamplesToFifo(silence.data(), encoder_->frame_size);
}

void WmaEncoder::fail(const std::string& action, int error) const {
    ffmpeg::raise(action, target_, error);
}

void WmaEncoder::openOutputFile(const std::filesystem::path& file) {
    AVFormatContext* raw = nullptr;
    int error = avformat_alloc_output_context2(&raw, nullptr, "asf", file.c_str());
    output_.reset(raw);
    if (error < 0) {
        fail("Cannot create", error);
    }
    if ((error = avio_open(&output_->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) {
        fail("Cannot create", error);
    }
}

void WmaEncoder::openEncoder() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (codec == nullptr) {
        throw MediaError(describe("Cannot create", target_, "FFmpeg has no WMA encoder"));
    }
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_) {
        throw std::bad_alloc();
    }
    av_channel_layout_default(&encoder_->ch_layout, profile_.channels);
    encoder_->sample_rate = profile_.sampleRate;
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;  // the one format wmav2 takes
    encoder_->bit_rate = profile_.bitrate * 1000LL;
    encoder_->time_base = AVRational{1, profile_.sampleRate};
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int error = avcodec_open2(encoder_.get(), codec, nullptr);
    if (error < 0) {
        fail("Cannot create", error);
    }
    stream_ = avformat_new_stream(output_.get(), nullptr);
    if (stream_ == nullptr) {
        throw std::bad_alloc();
    }
    stream_->time_base = encoder_->time_base;
    if ((error = avcodec_parameters_from_context(stream_->codecpar, encoder_.get())) < 0) {
        fail("Cannot create", error);
    }
}

void WmaEncoder::writeHeader() {
    const int error = avformat_write_header(output_.get(), nullptr);
    if (error < 0) {
        fail("Cannot write", error);
    }
}

void WmaEncoder::write(const float* interleaved, std::int64_t frames) {
    while (frames > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(frames, kChunkFrames));
        addSamplesToFifo(interleaved, n);
        while (av_audio_fifo_size(fifo_.get()) >= encoder_->frame_size) {
            loadEncodeAndWrite(encoder_->frame_size);
        }
        interleaved += static_cast<std::int64_t>(n) * profile_.channels;
        frames -= n;
    }
}

void WmaEncoder::addSamplesToFifo(const float* interleaved, int frames) {
    const int channels = profile_.channels;
    void* planes[2] = {};
    for (int c = 0; c < channels; ++c) {
        std::vector<float>& plane = planes_[static_cast<std::size_t>(c)];
        plane.resize(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            plane[static_cast<std::size_t>(i)] = interleaved[i * channels + c];
        }
        planes[c] = plane.data();
    }
    if (av_audio_fifo_write(fifo_.get(), planes, frames) < frames) {
        throw std::bad_alloc();
    }
}

void WmaEncoder::loadEncodeAndWrite(int frames) {
    av_frame_unref(frame_.get());
    frame_->nb_samples = frames;
    frame_->format = encoder_->sample_fmt;
    frame_->sample_rate = encoder_->sample_rate;
    int error = av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout);
    if (error >= 0) {
        error = av_frame_get_buffer(frame_.get(), 0);
    }
    if (error < 0) {
        fail("Cannot encode", error);
    }
    if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), frames) < frames) {
        throw MediaError(describe("Cannot encode", target_, "samples went missing"));
    }
    frame_->pts = pts_;
    pts_ += frames;
    encodeFrame(frame_.get());
}

void WmaEncoder::encodeFrame(const AVFrame* frame) {
    const auto result =
        ffmpeg::encodeAudioFrame(encoder_.get(), packet_.get(), output_.get(), stream_, frame);
    if (result.error < 0) {
        fail(result.step == ffmpeg::EncodeResult::Step::Write ? "Cannot write" : "Cannot encode",
             result.error);
    }
}

void WmaEncoder::finish() {
    const int rest = av_audio_fifo_size(fifo_.get());
    if (rest > 0) {
        // The encoder pads the short last frame with silence.
        loadEncodeAndWrite(rest);
    }
    encodeFrame(nullptr);
    writeTrailer();
}

void WmaEncoder::writeTrailer() {
    int error = av_write_trailer(output_.get());
    if (error < 0) {
        fail("Cannot write", error);
    }
    if ((error = avio_closep(&output_->pb)) < 0) {
        fail("Cannot write", error);
    }
}

}  // namespace varnel::media
