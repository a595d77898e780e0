#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "media/decode/FfmpegHandles.h"

namespace varnel::media::ffmpeg {

// A source opened up to its packets: the container and its best audio stream.
struct Input {
    std::filesystem::path file;
    FormatContextPtr format;
    AVStream* stream = nullptr;
    const AVCodec* codec = nullptr;
};

// Opens the container and chooses the audio stream; raises naming the file
// when there is no audio stream or no decoder for it.
Input openInputFile(const std::filesystem::path& file);

// The next packet of the chosen stream: 0, AVERROR_EOF at the end of the
// input, or the demuxer's complaint about damaged data. Raises FileError when
// the file cannot be read.
int readPacket(Input& input, AVPacket* packet);

// The number of frames a decoder delivers for the chosen stream, from the
// packets alone: their durations less the samples the container asks the
// decoder to skip at the start or discard at the end. nullopt when a packet
// carries no duration, so that only decoding can tell. Counting stops at
// damaged data, where decoding stops too when no audio follows.
std::optional<std::int64_t> countFramesFromPackets(const std::filesystem::path& file);

}  // namespace varnel::media::ffmpeg
