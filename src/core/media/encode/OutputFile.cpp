/*
 * Writes an encoder's output through a 64 KiB buffer using positioned writes, so appends and later
 * patches at an offset share one descriptor without seeking. flushed_ counts the bytes already
 * handed to the descriptor and is where the next block goes; size_ counts every byte appended.
 * writeAt() and close() flush first, so a patch never lands on bytes still buffered. Failures
 * raise FileError with the target's name.
 */
#include "media/encode/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/Error.h"

namespace varnel::media {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

OutputFile::OutputFile(const std::filesystem::path& file, const std::filesystem::path& target)
    : target_(target) {
    // O_TRUNC discards any earlier content; the mode 0666 is narrowed by the process umask.
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        throw FileError(describe("Cannot create", target_, errnoText(errno)));
    }
    buffer_.reserve(kBufferSize);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void OutputFile::append(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Buffered bytes go out first so they stay ahead of the new ones; a block of 64 KiB or more is
    // then written straight at flushed_ instead of being copied into the buffer.
    if (buffer_.size() + size > kBufferSize) {
        flush();
    }
    if (size >= kBufferSize) {
        writeAll(bytes, size, flushed_);
        flushed_ += size;
    } else {
        buffer_.insert(buffer_.end(), bytes, bytes + size);
    }
    size_ += size;
}

void OutputFile::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    flush();
    writeAll(static_cast<const unsigned char*>(data), size, offset);
}

void OutputFile::close() {
    flush();
    const int fd = fd_;
    // fd_ is cleared before the close so the destructor never closes it again, even when close
    // reports an error.
    fd_ = -1;
    if (::close(fd) != 0) {
        throw FileError(describe("Cannot write", target_, errnoText(errno)));
    }
}

void OutputFile::flush() {
    // Any append, patch or close after close() ends up here and raises.
    if (fd_ < 0) {
        throw FileError(describe("Cannot write", target_, "the file is already closed"));
    }
    if (!buffer_.empty()) {
        writeAll(buffer_.data(), buffer_.size(), flushed_);
        flushed_ += buffer_.size();
        buffer_.clear();
    }
}

void OutputFile::writeAll(const unsigned char* bytes, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset));
        if (n < 0) {
            // pwrite can be interrupted or write only part; the loop retries and resumes after the
            // bytes already written.
            if (errno == EINTR) {
                continue;
            }
            throw FileError(describe("Cannot write", target_, errnoText(errno)));
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

}  // namespace varnel::media
