#pragma once

#include <cstdint>
#include <filesystem>

#include "media/FfmpegHandles.h"

namespace varnel::media::ffmpeg {

// A source opened up to its packets: the container and its best audio stream.
struct Input {
    std::filesystem::path file;
    FormatContextPtr format;
    AVStream* stream = nullptr;
    const AVCodec* codec = nullptr;
};

// Opens the container and chooses the audio stream; raises naming the file
// when there is no audio stream or no decoder for it. Opening ends within a
// bounded time however the file is made (see openFormatContext); an
// `interrupt` (may be null) that answers non-zero ends it and every later read.
Input openInputFile(const std::filesystem::path& file, const AVIOInterruptCB* interrupt = nullptr);

// The next packet of the chosen stream: 0, AVERROR_EOF at the end of the
// input, or the demuxer's complaint about damaged data. Raises FileError when
// the file cannot be read.
int readPacket(Input& input, AVPacket* packet);

}  // namespace varnel::media::ffmpeg
