/*
 * Encodes float audio into a RealMedia file. The constructor opens the file, sets up the encoder,
 * writes the header, then sizes the FIFO and builds the two converters. write converts the input
 * to the codec's rate and channels as interleaved float, buffers it and encodes every whole frame.
 * finish drains the converter and the FIFO, flushes the encoder, writes the trailer and closes the
 * file. When the stream reports no frame duration, finish also patches the packet timing with
 * restoreRealMediaTiming. Failures raise a MediaError naming the target.
 */
#include "media/video/RealMediaWriter.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "base/Error.h"
#include "media/FormatConverter.h"
#include "media/video/RealMediaTiming.h"

namespace fs = std::filesystem;

namespace varnel::media::video {

RealMediaWriter::RealMediaWriter(const fs::path& file, const fs::path& target,
                                 const RealMediaCodec& codec, int inputRate, int inputChannels,
                                 Options options)
    : file_(file), target_(target), options_(options), frame_(makeFrame()), packet_(makePacket()) {
    // initFifo needs the opened encoder's frame size, layout and sample format, so it must follow
    // openOutputFile.
    openOutputFile(file, codec);
    initFifo();
    converter_ = std::make_unique<FormatConverter>(inputRate, inputChannels, codec.sampleRate,
                                                   codec.channels);
}

RealMediaWriter::~RealMediaWriter() = default;

void RealMediaWriter::fail(const std::string& step, int err) const {
    ffmpeg::raise("Cannot write", target_, step, err);
}

void RealMediaWriter::openOutputFile(const fs::path& file, const RealMediaCodec& codec) {
    AVFormatContext* raw = nullptr;
    int err = avformat_alloc_output_context2(&raw, nullptr, "rm", file.c_str());
    // The context is owned at once, so a failure in any later step frees it.
    output_.reset(raw);
    if (err < 0) {
        fail("no RealMedia muxer", err);
    }
    // Once pb is set, OutputFormatFreer closes it if a later step raises.
    if ((err = avio_open(&output_->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) {
        fail("cannot open the file", err);
    }
    if (!options_.completeHeader) {
        // The muxer then writes a live stream: header once, no totals.
        output_->pb->seekable = 0;
    }

    const AVCodec* encoder = avcodec_find_encoder_by_name(codec.encoder.c_str());
    if (encoder == nullptr) {
        throw MediaError(describe("Cannot write", target_, "no " + codec.encoder + " encoder"));
    }
    AVStream* stream = avformat_new_stream(output_.get(), nullptr);
    encoder_.reset(avcodec_alloc_context3(encoder));
    if (stream == nullptr || !encoder_) {
        fail("cannot set up the encoder", AVERROR(ENOMEM));
    }
    av_channel_layout_default(&encoder_->ch_layout, codec.channels);
    encoder_->sample_rate = codec.sampleRate;
    // The encoder's first listed sample format is taken; an encoder that lists none gets planar
    // float.
    encoder_->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    encoder_->bit_rate = codec.bitRate;
    // A 1/sampleRate time base makes pts a sample count, which encodeFramesFromFifo relies on when
    // it advances nextPts_ by frameLength.
    encoder_->time_base = AVRational{1, codec.sampleRate};
    // When the muxer asks for a global header, the encoder must produce its extradata at open.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if ((err = avcodec_open2(encoder_.get(), encoder, nullptr)) < 0) {
        fail("cannot open the " + codec.encoder + " encoder", err);
    }
    if ((err = avcodec_parameters_from_context(stream->codecpar, encoder_.get())) < 0) {
        fail("cannot set up the stream", err);
    }
    stream->time_base = encoder_->time_base;
    if ((err = avformat_write_header(output_.get(), nullptr)) < 0) {
        fail("cannot write the header", err);
    }
}

void RealMediaWriter::initFifo() {
    // An encoder with no fixed frame size, or a variable one, gets 1024-sample frames; ac3, which
    // reports 1536, gets 1536.
    const bool anySize = encoder_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
    frameSize_ = encoder_->frame_size > 0 && !anySize ? encoder_->frame_size : 1024;
    // The FIFO holds interleaved float, the layout FormatConverter produces: one plane carrying
    // all channels. av_audio_fifo_write grows it from its initial single sample.
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, encoder_->ch_layout.nb_channels, 1));
    if (!fifo_) {
        fail("cannot buffer samples", AVERROR(ENOMEM));
    }
    // Converts the FIFO's interleaved float to the encoder's sample format, at the same rate and
    // layout.
    toEncoderFormat_ = makeSampleFormatConverter(encoder_->sample_rate, encoder_->ch_layout,
                                                 AV_SAMPLE_FMT_FLT, encoder_->sample_fmt);
}

void RealMediaWriter::addSamplesToFifo(const float* interleaved, int frames) {
    // Interleaved audio is one plane, so a single pointer describes the whole block.
    void* planes[] = {const_cast<float*>(interleaved)};
    const int written = av_audio_fifo_write(fifo_.get(), planes, frames);
    // A short write means the FIFO could not grow; a negative result passes FFmpeg's code on,
    // otherwise ENOMEM is reported.
    if (written < frames) {
        fail("cannot buffer samples", written < 0 ? written : AVERROR(ENOMEM));
    }
}

void RealMediaWriter::encodeFramesFromFifo(bool final) {
    const int channels = encoder_->ch_layout.nb_channels;
    const bool smallLastFrame = encoder_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    std::vector<float> samples;
    while (av_audio_fifo_size(fifo_.get()) >= frameSize_ ||
           (final && av_audio_fifo_size(fifo_.get()) > 0)) {
        const int available = std::min(av_audio_fifo_size(fifo_.get()), frameSize_);
        // With wholeFramesOnly, a partial frame is discarded; the FIFO is then empty, so the loop
        // ends.
        if (available < frameSize_ && options_.wholeFramesOnly) {
            av_audio_fifo_reset(fifo_.get());
            break;
        }
        // A short last frame is padded with silence where the encoder needs whole frames.
        const int frameLength = available < frameSize_ && smallLastFrame ? available : frameSize_;
        // The buffer is zero-filled to frameLength and only the available samples are read over
        // it. For example, 300 left with frameSize_ 1536 and no small-last-frame support give 300
        // samples and 1236 of silence.
        samples.assign(static_cast<std::size_t>(frameLength) * channels, 0.0f);
        void* planes[] = {samples.data()};
        if (av_audio_fifo_read(fifo_.get(), planes, available) < available) {
            throw MediaError(describe("Cannot write", target_, "cannot read buffered samples"));
        }

        // The frame is reused, so the previous buffer is dropped and a fresh one is allocated per
        // frame, rather than overwriting the one handed to the encoder.
        av_frame_unref(frame_.get());
        frame_->nb_samples = frameLength;
        frame_->format = encoder_->sample_fmt;
        frame_->sample_rate = encoder_->sample_rate;
        av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout);
        int err = av_frame_get_buffer(frame_.get(), 0);
        if (err < 0) {
            fail("cannot allocate a frame", err);
        }
        const auto* in = reinterpret_cast<const uint8_t*>(samples.data());
        // Both sides have the same rate, so frameLength samples in give frameLength out.
        err = swr_convert(toEncoderFormat_.get(), frame_->data, frameLength, &in, frameLength);
        if (err < 0) {
            fail("cannot convert samples", err);
        }
        frame_->pts = nextPts_;
        nextPts_ += frameLength;
        encodeAudioFrame(frame_.get());
    }
}

// A null frame flushes the encoder.
void RealMediaWriter::encodeAudioFrame(AVFrame* frame) {
    const auto result = ffmpeg::encodeAudioFrame(encoder_.get(), packet_.get(), output_.get(),
                                                 output_->streams[0], frame);
    if (result.error < 0) {
        // The step tells whether encoding or muxing failed.
        fail(result.step == ffmpeg::EncodeResult::Step::Write ? "cannot write a packet"
                                                              : "cannot encode",
             result.error);
    }
}

void RealMediaWriter::write(const float* interleaved, std::int64_t frames) {
    const std::vector<float>& converted = converter_->convert(interleaved, frames);
    // The data is interleaved, so the frame count is the converted size divided by the channel
    // count.
    addSamplesToFifo(converted.data(),
                     static_cast<int>(converted.size() / encoder_->ch_layout.nb_channels));
    encodeFramesFromFifo(false);
}

void RealMediaWriter::finish() {
    const std::vector<float>& rest = converter_->flush();
    addSamplesToFifo(rest.data(), static_cast<int>(rest.size() / encoder_->ch_layout.nb_channels));
    encodeFramesFromFifo(true);
    if (nextPts_ > 0) {
        // An encoder that was given nothing has nothing to flush.
        encodeAudioFrame(nullptr);
    }
    int err = av_write_trailer(output_.get());
    if (err < 0) {
        fail("cannot complete the file", err);
    }
    // A write error may surface only when the buffer is flushed, so pb->error is checked before
    // closing.
    avio_flush(output_->pb);
    if (output_->pb->error < 0) {
        fail("cannot write the file", output_->pb->error);
    }
    if ((err = avio_closep(&output_->pb)) < 0) {
        fail("cannot close the file", err);
    }
    // This runs after the file is closed because restoreRealMediaTiming reopens it by path;
    // frameSize_ is the number of samples per packet it assumes.
    if (av_get_audio_frame_duration2(output_->streams[0]->codecpar, 0) == 0) {
        // The muxer could not time the packets; see restoreRealMediaTiming.
        restoreRealMediaTiming(file_, target_, frameSize_, encoder_->sample_rate,
                               options_.completeHeader);
    }
}

}  // namespace varnel::media::video
