/*
 * Sets FFmpeg's log level to quiet, so its libraries print nothing on their own.
 */
#include "media/MediaLog.h"

extern "C" {
#include <libavutil/log.h>
}

namespace varnel::media {

void silenceMediaLibraryLogs() {
    av_log_set_level(AV_LOG_QUIET);
}

}  // namespace varnel::media
