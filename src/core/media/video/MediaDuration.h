#pragma once

#include <filesystem>

namespace varnel::media::video {

// Playing time of a media file in seconds, as FFmpeg measures it: the
// container's duration, else the longest stream. 0 when the file cannot be
// opened or measured; never raises.
double mediaDuration(const std::filesystem::path& file) noexcept;

}  // namespace varnel::media::video
