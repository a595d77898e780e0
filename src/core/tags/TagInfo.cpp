/*
 * Gives tag readers and writers byte access. TagSource reads an owned file, a borrowed descriptor
 * or a memory view through one positional readInto, and DescriptorSink writes forward from offset
 * 0 with pwrite. Both use positional calls only, so a descriptor's own offset is never consulted
 * or moved. read and seek keep a separate offset_ instead. Failures become FileError messages that
 * name the path shown to the user.
 */
#include "tags/TagInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Error.h"

namespace varnel {

// Every byte at or below 0x20 counts as blank, including tab, newline and NUL. Bytes above 0x7F
// are kept, so a UTF-8 character is never cut.
std::string trimmedTagText(std::string_view text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

TagSource::TagSource(const std::filesystem::path& path) : path_(path) {
    // O_NONBLOCK keeps open() from waiting on a FIFO; it is cleared for a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        throw FileError(describe("Cannot open", path, errnoText(errno)));
    }
    fd_ = fd;
    // ownsFd_ is set only here, so the destructor closes descriptors this constructor opened and
    // never a borrowed one.
    ownsFd_ = true;
    openDescriptor(fd);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

TagSource::TagSource(Borrowed, int fd, const std::filesystem::path& shownName)
    : path_(shownName), fd_(fd) {
    openDescriptor(fd);
}

TagSource::TagSource(std::string_view bytes, const std::filesystem::path& shownName)
    : path_(shownName),
      memory_(bytes),
      inMemory_(true),
      size_(static_cast<std::int64_t>(bytes.size())) {}

TagSource TagSource::onDescriptor(int fd, const std::filesystem::path& shownName) {
    return TagSource(Borrowed{}, fd, shownName);
}

TagSource TagSource::inMemory(std::string_view bytes, const std::filesystem::path& shownName) {
    return TagSource(bytes, shownName);
}

// Rejects anything but a regular file, naming a folder apart. size_ stays the size at this moment,
// and reads of a file are not bounded by it.
void TagSource::openDescriptor(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        throw FileError(describe("Cannot open", path_, errnoText(err)));
    }
    if (!S_ISREG(st.st_mode)) {
        throw FileError(describe("Cannot open", path_,
                                 S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file"));
    }
    size_ = st.st_size;
}

TagSource::~TagSource() {
    if (ownsFd_) {
        ::close(fd_);
    }
}

// Shared by read and readAt, and a negative offset reads nothing. For memory, the copy is clamped
// to the bytes left after offset. For a descriptor, pread repeats after short reads and EINTR
// until size bytes arrive or it returns 0, so a short result means the end was reached.
std::size_t TagSource::readInto(char* buffer, std::size_t size, std::int64_t offset) {
    if (offset < 0) {
        return 0;
    }
    if (inMemory_) {
        if (offset >= size_) {
            return 0;
        }
        const auto start = static_cast<std::size_t>(offset);
        const std::size_t n = std::min(size, memory_.size() - start);
        std::memcpy(buffer, memory_.data() + start, n);
        return n;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, buffer + done, size - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(describe("Cannot read", path_, errnoText(errno)));
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TagSource::read(void* buffer, std::size_t size) {
    const std::size_t done = readInto(static_cast<char*>(buffer), size, offset_);
    // Advances by what was actually read, so a short read leaves the offset at the end.
    offset_ += static_cast<std::int64_t>(done);
    return done;
}

std::string TagSource::readAt(std::int64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    // The string starts at full size and shrinks to the bytes read: readAt(90, 20) on a 100-byte
    // source gives 10 bytes.
    bytes.resize(readInto(bytes.data(), size, offset));
    return bytes;
}

void TagSource::seek(std::int64_t offset) {
    // Not checked: an offset past the end, or a negative one, makes later reads return 0 bytes.
    offset_ = offset;
}

}  // namespace varnel

namespace varnel {

// Writes at offset_ rather than the descriptor's offset. A zero-byte pwrite would loop forever, so
// it is reported as out of space. offset_ advances with each partial write and is what written()
// returns.
void DescriptorSink::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset_));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(describe("Cannot write", shownName_, errnoText(errno)));
        }
        if (n == 0) {
            throw FileError(describe("Cannot write", shownName_, errnoText(ENOSPC)));
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset_ += n;
    }
}

}  // namespace varnel
