/*
 * Encodes interleaved float audio with a named FFmpeg encoder and muxes it into a file. The
 * constructor opens the file, sets up the encoder and stream, writes the header and only then
 * sizes a FIFO in the encoder's sample format. write converts the floats in chunks into that FIFO
 * and encodes each whole encoder frame as soon as one is there, keeping the rest. finish encodes
 * any remainder, drains the encoder and writes the trailer. Timestamps count samples at a time
 * base of one over the sample rate, and written data is pushed toward the disk every 8 MiB through
 * a second file descriptor.
 */
#include "media/encode/LibavAudioOutput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "base/Error.h"

namespace varnel::media {
namespace {

// Bounds converted_ at 4096 × channels × bytes per sample.
constexpr int kChunkFrames = 4096;
// What an encoder without a fixed frame size is given at a time.
constexpr int kVariableFrameSize = 4096;
// Sets the size of the plane array in addSamplesToFifo; the constructor rejects more channels than
// this.
constexpr int kMaxChannels = 8;
// How much output is written before its writing to disk is started.
constexpr std::int64_t kWritebackBytes = std::int64_t{8} << 20;

// The integer nearest to a sample scaled by 2^(bits - 1), within the range;
// halves round away from zero, as in a WAV output, so both hold the same samples.
inline std::int32_t scaledInteger(float sample, float scale) {
    // A NaN compares unequal to itself, so it becomes 0.
    const float v = sample == sample ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;  // NaN is silence
    const auto value = static_cast<std::int32_t>(std::lround(v * scale));
    // +1.0 would give scale itself, which is one past the largest value. Example at 16 bits (scale
    // 32768): 1.0 gives 32767, -1.0 gives -32768, 0.5 gives 16384.
    return std::min(value, static_cast<std::int32_t>(scale) - 1);
}

// Interleaved floats into the layout and sample type of the encoder's frames.
template <typename T, typename Convert>
void convertSamples(const float* in, int frames, int channels, bool planar, unsigned char* out,
                    Convert convert) {
    // out must hold frames × channels values of T. In planar layout channel c's samples are
    // contiguous from c × frames, so with 4096 frames channel 1 starts at index 4096.
    T* samples = reinterpret_cast<T*>(out);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const std::size_t at = planar ? static_cast<std::size_t>(c) * frames + i
                                          : static_cast<std::size_t>(i) * channels + c;
            samples[at] = convert(in[static_cast<std::size_t>(i) * channels + c]);
        }
    }
}

}  // namespace

std::int32_t floatToInteger(float sample, int bits) {
    return scaledInteger(sample, std::ldexp(1.0f, bits - 1));
}

LibavAudioOutput::LibavAudioOutput(const Setup& setup, const std::filesystem::path& file,
                                   const std::filesystem::path& target)
    : setup_(setup), target_(target), frame_(video::makeFrame()), packet_(video::makePacket()) {
    if (setup_.channels < 1 || setup_.channels > kMaxChannels) {
        throw SettingsError(
            describe("Cannot create", target_,
                     std::to_string(setup_.channels) + " channels cannot be written (1 to 8)"));
    }
    // The order matters: the encoder reads the muxer's global-header flag, the header needs the
    // stream, and the FIFO needs frameSize_.
    openOutputFile(file);
    openEncoder();
    writeHeader();
    fifo_.reset(av_audio_fifo_alloc(encoder_->sample_fmt, setup_.channels, frameSize_));
    if (!fifo_) {
        throw std::bad_alloc();
    }
}

LibavAudioOutput::~LibavAudioOutput() {
    if (syncFd_ >= 0) {
        ::close(syncFd_);
    }
}

void LibavAudioOutput::fail(const std::string& action, int error) const {
    ffmpeg::raise(action, target_, error);
}

void LibavAudioOutput::openOutputFile(const std::filesystem::path& file) {
    AVFormatContext* raw = nullptr;
    int error = avformat_alloc_output_context2(&raw, nullptr, setup_.muxer, file.c_str());
    // The context is owned before the error check, so it is freed on failure too.
    output_.reset(raw);
    if (error < 0) {
        fail("Cannot create", error);
    }
    if ((error = avio_open(&output_->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) {
        fail("Cannot create", error);
    }
    // Only a help: without it the data still reaches the disk at the sync.
    syncFd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
}

void LibavAudioOutput::startWriteback() {
    const std::int64_t written = avio_tell(output_->pb);
    // Example: with startedUpTo_ at 0, a write position of 9 MiB starts writeback of bytes 0 to 9
    // MiB and moves startedUpTo_ there; below 8 MiB nothing happens.
    if (syncFd_ < 0 || written - startedUpTo_ < kWritebackBytes) {
        return;
    }
    // Buffered bytes are flushed into the file first so the range really holds them. The range
    // call only starts writing and its result is not checked.
    avio_flush(output_->pb);
    ::sync_file_range(syncFd_, startedUpTo_, written - startedUpTo_, SYNC_FILE_RANGE_WRITE);
    startedUpTo_ = written;
}

void LibavAudioOutput::openEncoder() {
    const AVCodec* codec = avcodec_find_encoder_by_name(setup_.encoder);
    if (codec == nullptr) {
        throw MediaError(describe("Cannot create", target_,
                                  std::string("FFmpeg has no encoder ") + setup_.encoder));
    }
    encoder_.reset(avcodec_alloc_context3(codec));
    if (!encoder_) {
        throw std::bad_alloc();
    }
    av_channel_layout_default(&encoder_->ch_layout, setup_.channels);
    encoder_->sample_rate = setup_.sampleRate;
    encoder_->sample_fmt = setup_.sampleFormat;
    encoder_->bits_per_raw_sample = setup_.bitsPerRawSample;
    encoder_->bit_rate = setup_.bitRate;
    encoder_->time_base = AVRational{1, setup_.sampleRate};
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (setup_.configure) {
        setup_.configure(*encoder_);
    }
    int error = avcodec_open2(encoder_.get(), codec, nullptr);
    if (error < 0) {
        fail("Cannot create", error);
    }
    // Encoders that take any frame size, or report none, are given 4096 frames at a time.
    frameSize_ =
        (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || encoder_->frame_size <= 0
            ? kVariableFrameSize
            : encoder_->frame_size;
    stream_ = avformat_new_stream(output_.get(), nullptr);
    if (stream_ == nullptr) {
        throw std::bad_alloc();
    }
    // The same time base as the encoder, so pts values counted in samples carry over.
    stream_->time_base = encoder_->time_base;
    // The parameters carry the encoder's delay (initial padding), which the
    // muxer writes for players to trim: Opus pre-skip, an MP4 edit list.
    if ((error = avcodec_parameters_from_context(stream_->codecpar, encoder_.get())) < 0) {
        fail("Cannot create", error);
    }
}

void LibavAudioOutput::writeHeader() {
    const int error = avformat_write_header(output_.get(), nullptr);
    if (error < 0) {
        fail("Cannot write", error);
    }
}

void LibavAudioOutput::write(const float* interleaved, std::int64_t frames) {
    while (frames > 0) {
        // Example: 10000 frames go in as 4096, 4096 and 1808, with whole encoder frames encoded
        // after each chunk.
        const int n = static_cast<int>(std::min<std::int64_t>(frames, kChunkFrames));
        addSamplesToFifo(interleaved, n);
        while (av_audio_fifo_size(fifo_.get()) >= frameSize_) {
            loadEncodeAndWrite(frameSize_);
        }
        interleaved += static_cast<std::int64_t>(n) * setup_.channels;
        frames -= n;
    }
    startWriteback();
}

void LibavAudioOutput::addSamplesToFifo(const float* interleaved, int frames) {
    const AVSampleFormat format = encoder_->sample_fmt;
    const int channels = setup_.channels;
    const auto bytes = static_cast<std::size_t>(av_get_bytes_per_sample(format));
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const std::size_t count = static_cast<std::size_t>(frames) * channels;
    converted_.resize(count * bytes);
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    unsigned char* out = converted_.data();
    // Float output keeps out-of-range values and only replaces NaN.
    if (packed == AV_SAMPLE_FMT_FLT) {
        convertSamples<float>(interleaved, frames, channels, planar, out,
                              [](float v) { return v == v ? v : 0.0f; });
    } else if (packed == AV_SAMPLE_FMT_S16) {
        convertSamples<std::int16_t>(interleaved, frames, channels, planar, out, [](float v) {
            return static_cast<std::int16_t>(scaledInteger(v, 32768.0f));
        });
    } else {
        // A 32-bit slot holds a narrower integer in its top bits.
        const int bits = setup_.bitsPerRawSample > 0 ? setup_.bitsPerRawSample : 24;
        const float scale = std::ldexp(1.0f, bits - 1);
        convertSamples<std::int32_t>(interleaved, frames, channels, planar, out, [=](float v) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(scaledInteger(v, scale))
                                             << (32 - bits));
        });
    }
    // Planar data gets one pointer per channel, spaced frames × bytes apart; packed data gets a
    // single pointer.
    std::array<void*, kMaxChannels> planes{};
    for (int c = 0; c < (planar ? channels : 1); ++c) {
        planes[static_cast<std::size_t>(c)] =
            converted_.data() + static_cast<std::size_t>(c) * frames * bytes;
    }
    if (av_audio_fifo_write(fifo_.get(), planes.data(), frames) < frames) {
        throw std::bad_alloc();
    }
}

void LibavAudioOutput::loadEncodeAndWrite(int frames) {
    // The frame is unreferenced and given a new buffer on every call.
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
    // pts advances by the frame's sample count, matching the 1/sampleRate time base.
    frame_->pts = pts_;
    pts_ += frames;
    encodeFrame(frame_.get());
}

void LibavAudioOutput::encodeFrame(const AVFrame* frame) {
    const auto result =
        ffmpeg::encodeAudioFrame(encoder_.get(), packet_.get(), output_.get(), stream_, frame);
    if (result.error < 0) {
        // The step tells whether sending to the encoder or writing to the muxer failed, which
        // picks the message.
        fail(result.step == ffmpeg::EncodeResult::Step::Write ? "Cannot write" : "Cannot encode",
             result.error);
    }
}

void LibavAudioOutput::finish() {
    const int rest = av_audio_fifo_size(fifo_.get());
    if (rest > 0) {
        // A short last frame: the encoder pads it and marks the padding.
        loadEncodeAndWrite(rest);
    }
    // A null frame drains the encoder, so its delayed packets are written before the trailer.
    encodeFrame(nullptr);
    writeTrailer();
}

void LibavAudioOutput::writeTrailer() {
    int error = av_write_trailer(output_.get());
    if (error < 0) {
        fail("Cannot write", error);
    }
    // Closes the output and sets pb to null; a failed close is reported as a write error.
    if ((error = avio_closep(&output_->pb)) < 0) {
        fail("Cannot write", error);
    }
}

}  // namespace varnel::media
