#include "media/decode/FfmpegDecoder.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/Error.h"
#include "media/decode/Duration.h"

namespace varnel::media {

using namespace ffmpeg;

FfmpegDecoder::FfmpegDecoder(const std::filesystem::path& file)
    : input_(openInputFile(file)),
      packetFrames_(input_),
      packet_(makePacket()),
      frame_(makeFrame()) {
    openDecoder();
    // The first frame tells the format the decoder really delivers (a stream
    // may say less, e.g. AAC with spectral band replication).
    Step step = readDecodeConvertAndStore();
    while (step == Step::Concealed) {
        step = readDecodeConvertAndStore();
    }
    if (step == Step::Frame) {
        return;
    }
    if (firstError_ != 0) {
        raise("Cannot decode", input_.file, firstError_);
    }
    // A stream without samples is still a stream.
    sampleRate_ = decoder_->sample_rate;
    channels_ = decoder_->ch_layout.nb_channels;
    if (sampleRate_ <= 0 || channels_ <= 0) {
        throw MediaError(describe("Cannot open", input_.file, "the audio stream has no format"));
    }
}

int FfmpegDecoder::bitsPerSample() const {
    switch (av_get_packed_sample_fmt(decoder_->sample_fmt)) {
        case AV_SAMPLE_FMT_U8:
            return 8;
        case AV_SAMPLE_FMT_S16:
            return 16;
        case AV_SAMPLE_FMT_S32: {
            // 24-bit PCM and FLAC decode into 32-bit slots and say how much they use.
            const int raw = decoder_->bits_per_raw_sample;
            return raw > 0 && raw < 32 ? raw : 32;
        }
        default:
            return 0;
    }
}

std::uint64_t FfmpegDecoder::channelMask() const {
    const AVChannelLayout& layout = decoder_->ch_layout;
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) {
        return layout.u.mask;
    }
    if (layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        return 0;
    }
    // Channels the file does not place play as FFmpeg's usual layout for their count.
    AVChannelLayout usual{};
    av_channel_layout_default(&usual, layout.nb_channels);
    const std::uint64_t mask = usual.order == AV_CHANNEL_ORDER_NATIVE ? usual.u.mask : 0;
    av_channel_layout_uninit(&usual);
    return mask;
}

void FfmpegDecoder::openDecoder() {
    decoder_.reset(avcodec_alloc_context3(input_.codec));
    if (!decoder_) {
        throw std::bad_alloc();
    }
    int error = avcodec_parameters_to_context(decoder_.get(), input_.stream->codecpar);
    if (error < 0) {
        raise("Cannot open", input_.file, error);
    }
    decoder_->pkt_timebase = input_.stream->time_base;
    error = avcodec_open2(decoder_.get(), input_.codec, nullptr);
    if (error < 0) {
        raise("Cannot open", input_.file, error);
    }
}

// Only the sample format changes here: rate and channels stay the source's.
void FfmpegDecoder::initResampler(const AVFrame& frame) {
    AVChannelLayout layout{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0) {
        throw std::bad_alloc();
    }
    SwrContext* context = nullptr;
    int error = swr_alloc_set_opts2(&context, &layout, AV_SAMPLE_FMT_FLT, frame.sample_rate,
                                    &layout, static_cast<AVSampleFormat>(frame.format),
                                    frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    ResamplerPtr resampler(context);
    if (error >= 0) {
        error = swr_init(context);
    }
    if (error < 0) {
        raise("Cannot decode", input_.file, error);
    }
    resampler_ = std::move(resampler);
    resamplerFormat_ = frame.format;
}

void FfmpegDecoder::initFifo(const AVFrame& frame) {
    sampleRate_ = frame.sample_rate;
    channels_ = frame.ch_layout.nb_channels;
    if (sampleRate_ <= 0 || channels_ <= 0) {
        throw MediaError(describe("Cannot decode", input_.file, "the decoder gave no format"));
    }
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, channels_, frame.nb_samples));
    if (!fifo_) {
        throw std::bad_alloc();
    }
}

// Frames a packet stands for, counted as the length scan counts them.
std::int64_t FfmpegDecoder::framesOf(const AVPacket& packet) {
    if (const auto frames = packetFrames_.next(packet)) {
        return *frames;
    }
    if (packet.duration > 0) {
        return av_rescale_q(packet.duration, input_.stream->time_base,
                            AVRational{1, input_.stream->codecpar->sample_rate});
    }
    return std::max(decoder_->frame_size, 0);
}

// One decoded frame into frame_, or silence standing in for a refused packet.
FfmpegDecoder::Step FfmpegDecoder::decodeAudioFrame() {
    for (;;) {
        int error = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (error == 0) {
            unansweredFrames_ = std::max<std::int64_t>(unansweredFrames_ - frame_->nb_samples, 0);
            return Step::Frame;
        }
        if (error == AVERROR_EOF || (error == AVERROR(EAGAIN) && inputEnded_)) {
            return Step::End;
        }
        if (error == AVERROR(EAGAIN)) {
            if (readPacket(input_, packet_.get()) < 0) {
                // At the end of the input, or where the container is damaged
                // past the demuxer's repair, an empty packet starts the flush
                // so that the frames the decoder still holds come out.
                avcodec_send_packet(decoder_.get(), nullptr);
                inputEnded_ = true;
                continue;
            }
            unansweredFrames_ = framesOf(*packet_);
            error = avcodec_send_packet(decoder_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (error >= 0) {
                refusedSinceSend_ = false;
                continue;
            }
        } else if (refusedSinceSend_) {
            return Step::End;  // refusing again without new input: nothing more comes
        }
        if (inputEnded_) {
            return Step::End;
        }
        refusedSinceSend_ = true;
        if (firstError_ == 0) {
            firstError_ = error;
        }
        // What the refused packet did not deliver is told as silence.
        pendingSilence_ += std::exchange(unansweredFrames_, 0);
        return Step::Concealed;
    }
}

void FfmpegDecoder::convertAndStore() {
    const AVFrame& frame = *frame_;
    if (!fifo_) {
        initFifo(frame);
    }
    if (frame.sample_rate != sampleRate_ || frame.ch_layout.nb_channels != channels_) {
        throw MediaError(describe("Cannot decode", input_.file,
                                  "the sample rate or channel count changes within the stream"));
    }
    if (!resampler_ || frame.format != resamplerFormat_) {
        initResampler(frame);
    }
    converted_.resize(static_cast<std::size_t>(frame.nb_samples) * channels_);
    auto* out = reinterpret_cast<std::uint8_t*>(converted_.data());
    const int frames =
        swr_convert(resampler_.get(), &out, frame.nb_samples,
                    const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    av_frame_unref(frame_.get());
    if (frames < 0) {
        raise("Cannot decode", input_.file, frames);
    }
    void* data = converted_.data();
    if (av_audio_fifo_write(fifo_.get(), &data, frames) < frames) {
        throw std::bad_alloc();
    }
}

FfmpegDecoder::Step FfmpegDecoder::readDecodeConvertAndStore() {
    if (finished_) {
        return Step::End;
    }
    const Step step = decodeAudioFrame();
    if (step == Step::Frame) {
        convertAndStore();
    } else if (step == Step::End) {
        finished_ = true;
    }
    return step;
}

std::int64_t FfmpegDecoder::read(float* interleaved, std::int64_t maxFrames) {
    // Once a length is told, exactly that many frames come out: damaged data
    // can make a decoder give more or fewer than its packets promised.
    if (length_) {
        maxFrames = std::min(maxFrames, *length_ - delivered_);
    }
    std::int64_t done = 0;
    while (done < maxFrames) {
        const int stored = fifo_ ? av_audio_fifo_size(fifo_.get()) : 0;
        if (pendingSilence_ > 0) {
            // Silence first: at the start it stands for packets before the
            // first frame; later the store is empty whenever it grows.
            const std::int64_t frames = std::min(pendingSilence_, maxFrames - done);
            std::fill_n(interleaved + done * channels_, frames * channels_, 0.0f);
            pendingSilence_ -= frames;
            done += frames;
        } else if (stored > 0) {
            const int frames = static_cast<int>(std::min<std::int64_t>(stored, maxFrames - done));
            void* out = interleaved + done * channels_;
            av_audio_fifo_read(fifo_.get(), &out, frames);
            done += frames;
        } else if (readDecodeConvertAndStore() == Step::End) {
            if (!length_) {
                break;
            }
            pendingSilence_ = *length_ - delivered_ - done;  // silence makes up what is missing
        }
    }
    delivered_ += done;
    return done;
}

// Decodes what is left without converting it; what is already stored counts too.
std::int64_t FfmpegDecoder::decodeToEnd() {
    std::int64_t total = fifo_ ? av_audio_fifo_size(fifo_.get()) : 0;
    for (Step step = Step::Concealed; step != Step::End;) {
        total += std::exchange(pendingSilence_, 0);
        step = finished_ ? Step::End : decodeAudioFrame();
        if (step == Step::Frame) {
            total += frame_->nb_samples;
            av_frame_unref(frame_.get());
        }
    }
    finished_ = true;
    return total;
}

std::int64_t FfmpegDecoder::countFrames() {
    if (const auto frames = countFramesFromPackets(input_.file)) {
        return *frames;
    }
    // The packets do not tell: a second decoder counts what this one will deliver.
    FfmpegDecoder counter(input_.file);
    return counter.decodeToEnd();
}

std::int64_t FfmpegDecoder::length() {
    if (!length_) {
        // Read to the end already: what came out is the length.
        const bool drained =
            finished_ && pendingSilence_ == 0 && (!fifo_ || av_audio_fifo_size(fifo_.get()) == 0);
        length_ = drained ? delivered_ : countFrames();
    }
    return *length_;
}

std::optional<std::int64_t> FfmpegDecoder::containerDurationMs() const {
    const AVFormatContext& format = *input_.format;
    if (format.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) {
        return std::nullopt;  // a guess that is wrong for variable bit rates
    }
    const AVStream& stream = *input_.stream;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        return av_rescale_q(stream.duration, stream.time_base, AVRational{1, 1000});
    }
    if (format.duration != AV_NOPTS_VALUE && format.duration > 0) {
        return av_rescale(format.duration, 1000, AV_TIME_BASE);
    }
    return std::nullopt;
}

std::int64_t FfmpegDecoder::durationMs() {
    if (!length_) {
        if (const auto ms = containerDurationMs()) {
            return *ms;
        }
        try {
            length();
        } catch (const Error&) {
            return 0;  // a source that cannot be measured is not usable
        }
    }
    return millisecondsOf(*length_, sampleRate_);
}

}  // namespace varnel::media
