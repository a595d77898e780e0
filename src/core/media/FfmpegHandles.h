#pragma once

#include <filesystem>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

// Owners for the FFmpeg objects of the media components, so that every path out of a
// function releases what it made.
namespace varnel::media::ffmpeg {

// Frees the input that openFormatContext supplies in place of FFmpeg's own.
void freeCustomIo(AVIOContext* io);

struct FormatContextDeleter {
    void operator()(AVFormatContext* context) const {
        AVIOContext* io = (context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr;
        avformat_close_input(&context);
        freeCustomIo(io);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoDeleter>;

PacketPtr makePacket();
FramePtr makeFrame();

// The words for an AVERROR code, e.g. "Invalid data found when processing input".
std::string errorText(int error);

// Whether an AVERROR code comes from the file system rather than the data:
// a file that is missing, out of reach, unreadable, or a disk that is full or
// read-only.
bool isFileSystemError(int error);

// Raises the error that suits an AVERROR code met while doing `action` on
// `file`: FileError for a file system cause, MediaError for everything else.
// "Cannot write /music/a.wma: No space left on device"
[[noreturn]] void raise(const std::string& action, const std::filesystem::path& file, int error);
// The same with the step that failed ahead of the cause:
// "Cannot write /music/a.rm: cannot write the header: No space left on device"
[[noreturn]] void raise(const std::string& action, const std::filesystem::path& file,
                        const std::string& step, int error);

// The step of encoding that failed, and its AVERROR code (0 when none did).
struct EncodeResult {
    enum class Step { None, Encode, Write };
    Step step = Step::None;
    int error = 0;
};

// Sends one frame to an audio encoder (nullptr flushes it) and writes every
// packet it has ready into the stream of an output; EAGAIN means the encoder
// wants more input, EOF that it is flushed.
EncodeResult encodeAudioFrame(AVCodecContext* encoder, AVPacket* packet, AVFormatContext* output,
                              AVStream* stream, const AVFrame* frame);

}  // namespace varnel::media::ffmpeg
