#pragma once

#include <filesystem>

#include "media/FfmpegHandles.h"

namespace varnel::media::ffmpeg {

// Opens a media file for FFmpeg's demuxers, reading it through a descriptor of
// our own: only a regular file is taken (a FIFO or device would block), the
// size is known once instead of being asked for at every step, and a RIFF WAV
// file is checked first: a header that does not describe valid PCM is refused
// with the reason, and the demuxer sees the file only up to the end of its
// sound data, so that a long run of zeros after it is never walked 8 bytes at
// a time. The container is opened up to its streams' information
// (avformat_find_stream_info), and that step must end within seconds. `interrupt` may be null.
// Raises FileError or MediaError naming the file.
FormatContextPtr openFormatContext(const std::filesystem::path& file,
                                   const AVIOInterruptCB* interrupt = nullptr);

}  // namespace varnel::media::ffmpeg
