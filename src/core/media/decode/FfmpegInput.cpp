/*
 * Opens a container, picks its best audio stream together with a decoder for it, and has the
 * demuxer discard every other stream. readPacket then reads until it gets a packet of the chosen
 * stream or an error, skipping packets of other streams. Its Input must come from openInputFile,
 * since Input.stream is what the packets are matched against.
 */
#include "media/decode/FfmpegInput.h"

#include <string>

#include "base/Error.h"
#include "media/FfmpegSource.h"

namespace varnel::media::ffmpeg {

Input openInputFile(const std::filesystem::path& file, const AVIOInterruptCB* interrupt) {
    Input input;
    input.file = file;
    input.format = openFormatContext(file, interrupt);
    AVFormatContext* format = input.format.get();
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    // The two specific codes are tested before the generic negative case, so the message names the
    // cause.
    if (index == AVERROR_STREAM_NOT_FOUND) {
        throw MediaError(describe("Cannot open", file, "no audio stream"));
    }
    if (index == AVERROR_DECODER_NOT_FOUND) {
        // Name the codec of the stream the decoder is missing for.
        const int best = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVCodecID id =
            best >= 0 ? format->streams[best]->codecpar->codec_id : AV_CODEC_ID_NONE;
        throw MediaError(describe("Cannot open", file,
                                  id == AV_CODEC_ID_NONE ? std::string("the audio codec is unknown")
                                                         : std::string("no decoder for the ") +
                                                               avcodec_get_name(id) + " codec"));
    }
    if (index < 0) {
        raise("Cannot open", file, index);
    }
    input.stream = format->streams[index];
    input.codec = codec;
    // Only the audio stream is demuxed further.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (static_cast<int>(i) != index) {
            format->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    return input;
}

int readPacket(Input& input, AVPacket* packet) {
    for (;;) {
        const int error = av_read_frame(input.format.get(), packet);
        // Only file-system errors raise; any other negative code, including AVERROR_EOF, goes back
        // to the caller.
        if (isFileSystemError(error)) {
            raise("Cannot read", input.file, error);
        }
        if (error < 0 || packet->stream_index == input.stream->index) {
            return error;
        }
        // A packet of another stream is released before the next read reuses the packet.
        av_packet_unref(packet);
    }
}

}  // namespace varnel::media::ffmpeg
