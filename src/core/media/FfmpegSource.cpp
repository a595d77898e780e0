#include "media/FfmpegSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <optional>
#include <string>

#include "base/Error.h"
#include "base/RegularFile.h"
#include "media/decode/WavHeader.h"

namespace varnel::media::ffmpeg {
namespace {

constexpr int kBufferSize = 1 << 16;

// Opening a file, however damaged, ends within this time.
constexpr auto kOpeningTime = std::chrono::seconds(20);

// The file as the demuxer sees it: a descriptor and the length it may read.
struct FileSource {
    FileDescriptor fd;
    std::int64_t size = 0;
    std::int64_t position = 0;
    // While opening: reads fail after this, so that no demuxer loop runs for ever.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    bool timedOut = false;
};

int readSource(void* opaque, std::uint8_t* buffer, int size) {
    auto* source = static_cast<FileSource*>(opaque);
    if (source->deadline && std::chrono::steady_clock::now() > *source->deadline) {
        source->timedOut = true;
        return AVERROR_EXIT;
    }
    const std::int64_t left = source->size - source->position;
    if (left <= 0) {
        return AVERROR_EOF;
    }
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, left));
    for (;;) {
        const ssize_t n = ::pread(source->fd.get(), buffer, wanted, source->position);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return AVERROR(errno);
        }
        if (n == 0) {
            return AVERROR_EOF;
        }
        source->position += n;
        return static_cast<int>(n);
    }
}

std::int64_t seekSource(void* opaque, std::int64_t offset, int whence) {
    auto* source = static_cast<FileSource*>(opaque);
    std::int64_t target;
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return source->size;
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = source->position + offset;
            break;
        case SEEK_END:
            target = source->size + offset;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (target < 0) {
        return AVERROR(EINVAL);
    }
    source->position = target;
    return target;
}

std::string tooLong(const std::filesystem::path& file) {
    return describe("Cannot open", file,
                    "the file could not be made sense of within " +
                        std::to_string(kOpeningTime.count()) + " seconds; it may be damaged");
}

// FFmpeg's words alone ("Invalid data found when processing input", or "End
// of file" for data no demuxer could find its streams in) do not tell a person
// that the file is not one we read: ours come first.
[[noreturn]] void raiseOpenError(const std::filesystem::path& file, int error) {
    if (error == AVERROR_INVALIDDATA || error == AVERROR_EOF) {
        throw MediaError(
            describe("Cannot read", file,
                     "not an audio or video file Varnel can read (" + errorText(error) + ")"));
    }
    raise("Cannot open", file, error);
}

}  // namespace

void freeCustomIo(AVIOContext* io) {
    if (io == nullptr) {
        return;
    }
    delete static_cast<FileSource*>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

FormatContextPtr openFormatContext(const std::filesystem::path& file,
                                   const AVIOInterruptCB* interrupt) {
    auto source = std::make_unique<FileSource>();
    source->fd = FileDescriptor(openRegularFile(file, "Cannot open"));
    struct stat status {};
    if (::fstat(source->fd.get(), &status) != 0) {
        throw FileError(describe("Cannot open", file, errnoText(errno)));
    }
    source->size = status.st_size;
    source->deadline = std::chrono::steady_clock::now() + kOpeningTime;
    const auto wavLayout = inspectWav(source->fd.get(), source->size, file);
    if (wavLayout) {
        source->size = wavLayout->dataEnd;
    }

    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    if (buffer == nullptr) {
        throw std::bad_alloc();
    }
    AVIOContext* io =
        avio_alloc_context(buffer, kBufferSize, 0, source.get(), &readSource, nullptr, &seekSource);
    if (io == nullptr) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    FileSource* opening = source.release();
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) {
        freeCustomIo(io);
        throw std::bad_alloc();
    }
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (wavLayout) {
        // The format chunk, checked above, already says what the data holds;
        // probing megabytes of samples for other formats would only cost time
        // on every file added or converted.
        context->max_probe_packets = 0;
    }
    if (interrupt != nullptr) {
        context->interrupt_callback = *interrupt;
    }
    // The name still guides the choice of demuxer by its extension.
    int error = avformat_open_input(&context, file.c_str(), nullptr, nullptr);
    if (error < 0) {
        const bool timedOut = opening->timedOut;
        // A failed open frees the context but not input we supplied.
        freeCustomIo(io);
        if (timedOut) {
            throw MediaError(tooLong(file));
        }
        if (error == AVERROR(EINVAL)) {
            // What a demuxer says of content it does not understand.
            error = AVERROR_INVALIDDATA;
        }
        raiseOpenError(file, error);
    }
    FormatContextPtr owner(context);
    error = avformat_find_stream_info(context, nullptr);
    if (opening->timedOut) {
        throw MediaError(tooLong(file));
    }
    if (error < 0) {
        raiseOpenError(file, error);
    }
    opening->deadline.reset();
    return owner;
}

}  // namespace varnel::media::ffmpeg
