/*
 * Opens a regular file as a read-only stdio stream and records its size at open time, then serves
 * reads in order from the front. read accepts a short count at the end of the file; readExactly
 * turns one into a FileError.
 */
#include "media/decode/SourceFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/Error.h"
#include "base/RegularFile.h"

namespace varnel::media {

SourceFile::SourceFile(const std::filesystem::path& file) : path_(file) {
    FileDescriptor fd(openRegularFile(file, "Cannot open"));
    stream_.reset(::fdopen(fd.get(), "rb"));
    if (!stream_) {
        throw FileError(describe("Cannot open", file, errnoText(errno)));
    }
    // Released only after fdopen succeeded, since the stream now owns the descriptor; had fdopen
    // failed, fd would still close it.
    fd.release();
    struct stat status {};
    if (::fstat(::fileno(stream_.get()), &status) != 0) {
        throw FileError(describe("Cannot open", file, errnoText(errno)));
    }
    size_ = status.st_size;
}

std::size_t SourceFile::read(void* buffer, std::size_t bytes) {
    const std::size_t got = std::fread(buffer, 1, bytes, stream_.get());
    // A short count with no stream error is the end of the file and is returned as it is.
    if (got < bytes && std::ferror(stream_.get())) {
        throw FileError(describe("Cannot read", path_, errnoText(errno)));
    }
    return got;
}

void SourceFile::readExactly(void* buffer, std::size_t bytes) {
    if (read(buffer, bytes) != bytes) {
        throw FileError(describe("Cannot read", path_, "the file ends early"));
    }
}

}  // namespace varnel::media
