/*
 * Wraps FFmpeg allocation and error codes for the media code. makePacket and makeFrame turn a null
 * allocation into std::bad_alloc, errorText and isFileSystemError sort an AVERROR code, and raise
 * turns it into FileError or MediaError with a message built by describe. encodeAudioFrame feeds
 * an encoder and drains its packets into a muxer, reporting which of the two steps failed.
 */
#include "media/FfmpegHandles.h"

#include <cerrno>
#include <new>

#include "base/Error.h"

namespace varnel::media::ffmpeg {

PacketPtr makePacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        throw std::bad_alloc();
    }
    return packet;
}

FramePtr makeFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) {
        throw std::bad_alloc();
    }
    return frame;
}

std::string errorText(int error) {
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(error, buffer, sizeof buffer) < 0) {
        // av_strerror reports failure for a code it has no words for; the number is shown instead.
        return "error " + std::to_string(error);
    }
    return buffer;
}

bool isFileSystemError(int error) {
    switch (error) {
        case AVERROR(ENOENT):
        case AVERROR(EACCES):
        case AVERROR(EPERM):
        case AVERROR(EISDIR):
        case AVERROR(EIO):
        case AVERROR(ENOTDIR):
        case AVERROR(ENAMETOOLONG):
        case AVERROR(ENOSPC):
        case AVERROR(EDQUOT):
        case AVERROR(EFBIG):
        case AVERROR(EROFS):
            return true;
        default:
            return false;
    }
}

void raise(const std::string& action, const std::filesystem::path& file, int error) {
    raise(action, file, std::string(), error);
}

void raise(const std::string& action, const std::filesystem::path& file, const std::string& step,
           int error) {
    // With a step the cause reads "cannot write the header: No space left on device"; without one,
    // only FFmpeg's words.
    const std::string cause = step.empty() ? errorText(error) : step + ": " + errorText(error);
    const std::string message = describe(action, file, cause);
    if (isFileSystemError(error)) {
        throw FileError(message);
    }
    throw MediaError(message);
}

EncodeResult encodeAudioFrame(AVCodecContext* encoder, AVPacket* packet, AVFormatContext* output,
                              AVStream* stream, const AVFrame* frame) {
    int error = avcodec_send_frame(encoder, frame);
    // AVERROR_EOF from sending means the encoder is already flushed; any packets it still holds
    // are drained below.
    if (error < 0 && error != AVERROR_EOF) {
        return {EncodeResult::Step::Encode, error};
    }
    while (true) {
        error = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder needs more input and EOF that flushing is complete; both end
        // the call with no error.
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) {
            return {};
        }
        if (error < 0) {
            return {EncodeResult::Step::Encode, error};
        }
        // The encoder stamps packets in its own time base, and the muxer reads them in the
        // stream's.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        error = av_interleaved_write_frame(output, packet);
        if (error < 0) {
            return {EncodeResult::Step::Write, error};
        }
    }
}

}  // namespace varnel::media::ffmpeg
