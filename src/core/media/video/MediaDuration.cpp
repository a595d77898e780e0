/*
 * Opens a file with FFmpeg and returns its length in seconds. It prefers the container's duration
 * in AV_TIME_BASE units and otherwise takes the longest stream duration scaled by that stream's
 * time base.
 */
#include "media/video/MediaDuration.h"

#include <algorithm>
#include <system_error>

#include "media/FfmpegSource.h"
#include "media/video/FfmpegObjects.h"

namespace fs = std::filesystem;

namespace varnel::media::video {

double mediaDuration(const fs::path& file) noexcept {
    InputFormat input;
    try {
        input = ffmpeg::openFormatContext(file);
    } catch (const std::exception&) {
        return 0.0;
    }
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        return static_cast<double>(input->duration) / AV_TIME_BASE;
    }
    double longest = 0.0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            // For example, 90000 ticks at a 1/90000 time base give 1.0 second.
            longest = std::max(longest, stream->duration * av_q2d(stream->time_base));
        }
    }
    return longest;
}

}  // namespace varnel::media::video
