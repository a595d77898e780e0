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
            return true;
        default:
            return false;
    }
}

void raise(const std::string& action, const std::filesystem::path& file, int error) {
    const std::string message = describe(action, file, errorText(error));
    if (isFileSystemError(error)) {
        throw FileError(message);
    }
    throw MediaError(message);
}

}  // namespace varnel::media::ffmpeg
