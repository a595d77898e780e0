/*
 * Makes an open descriptor work as TagLib's IOStream through pread and pwrite, which never move
 * the descriptor's own offset; the stream keeps its position in position_ instead. readBlock and
 * writeBlock work at that position, while insert and removeBlock first shift the file's tail with
 * moveTail and then write or truncate. The first failure is stored in error_. After that, writeAt
 * and truncate do nothing, and reads and length still work but leave the stored cause as it is.
 */
#include "tags/other/DescriptorStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/Error.h"

namespace varnel {
namespace {

// The buffer moveTail copies through, 1 MiB; a longer tail is moved in several passes.
constexpr std::size_t kMoveChunk = 1 << 20;

}  // namespace

DescriptorStream::DescriptorStream(int fd, std::filesystem::path shownName)
    : fd_(fd), shownName_(std::move(shownName)) {}

// Loops until size bytes have arrived, retrying short reads at the next offset. It returns false
// only on an error other than EINTR, and true at the end of the file even when done is below size.
bool DescriptorStream::readAt(long offset, char* data, std::size_t size, std::size_t& done) {
    done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, data + done, size - done, offset + static_cast<long>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            if (error_.empty()) {
                error_ = errnoText(errno);
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Refuses once a failure is recorded, so nothing lands in the file after a full disk. A pwrite
// that writes 0 bytes also counts as a failure, since the loop would otherwise never end.
bool DescriptorStream::writeAt(long offset, const char* data, std::size_t size) {
    if (!error_.empty()) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, data + done, size - done, offset + static_cast<long>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error_ = n < 0 ? errnoText(errno) : "nothing was written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The request is clamped to what lies past position_: at length 100 and position 90, a request of
// 50 reads 10. The data is cut to the bytes read, and position_ moves by that many.
TagLib::ByteVector DescriptorStream::readBlock(unsigned long length) {
    const long size = this->length();
    const long available = std::max(0L, size - position_);
    const auto wanted =
        static_cast<std::size_t>(std::min<long>(static_cast<long>(length), available));
    TagLib::ByteVector data(static_cast<unsigned int>(wanted), '\0');
    std::size_t done = 0;
    readAt(position_, data.data(), wanted, done);
    data.resize(static_cast<unsigned int>(done));
    position_ += static_cast<long>(done);
    return data;
}

// The position moves only when every byte was written.
void DescriptorStream::writeBlock(const TagLib::ByteVector& data) {
    if (writeAt(position_, data.data(), data.size())) {
        position_ += static_cast<long>(data.size());
    }
}

// Copies the range from `from` to the end so that it starts at `to`. When shrinking, the old last
// bytes remain, and the callers truncate them.
bool DescriptorStream::moveTail(long from, long to) {
    const long end = length();
    if (from == to || from >= end) {
        return true;
    }
    std::vector<char> buffer(kMoveChunk);
    const long count = end - from;
    // Towards the end: copy from the back, so that nothing is overwritten
    // before it is read; towards the start, from the front.
    for (long done = 0; done < count;) {
        const long n = std::min<long>(static_cast<long>(kMoveChunk), count - done);
        // Forward moves take chunks from the back: with end 3 MiB, from 0 and to 100, the first
        // chunk is read at 2 MiB and written at 2 MiB + 100.
        const long at = to > from ? end - done - n : from + done;
        std::size_t read = 0;
        if (!readAt(at, buffer.data(), static_cast<std::size_t>(n), read) ||
            read != static_cast<std::size_t>(n)) {
            if (error_.empty()) {
                error_ = "the file ended early";
            }
            return false;
        }
        if (!writeAt(at + (to - from), buffer.data(), static_cast<std::size_t>(n))) {
            return false;
        }
        done += n;
    }
    return true;
}

// Replaces `replace` bytes at start with data. Example: for 100 bytes, start 10, replace 5 and 8
// bytes of data, the tail at 15 moves to 18 and the file becomes 103 bytes. end is taken before
// the move, because a forward move lengthens the file.
void DescriptorStream::insert(const TagLib::ByteVector& data, unsigned long start,
                              unsigned long replace) {
    const auto at = static_cast<long>(start);
    const long tailFrom = at + static_cast<long>(replace);
    const long tailTo = at + static_cast<long>(data.size());
    const long end = length();
    if (!moveTail(tailFrom, tailTo)) {
        return;
    }
    if (!writeAt(at, data.data(), data.size())) {
        return;
    }
    if (tailTo < tailFrom) {
        truncate(end - (tailFrom - tailTo));
    }
    position_ = tailTo;
}

// The cut is clamped to the bytes between start and the end, so a start past the end cuts nothing.
// The file is truncated only after a successful move.
void DescriptorStream::removeBlock(unsigned long start, unsigned long length) {
    const auto at = static_cast<long>(start);
    const long end = this->length();
    const long cut = std::min(static_cast<long>(length), std::max(0L, end - at));
    if (moveTail(at + cut, at)) {
        truncate(end - cut);
    }
}

// Positions before the start become 0; a position past the end is kept, and readBlock there
// returns nothing.
void DescriptorStream::seek(long offset, Position p) {
    const long base = p == Beginning ? 0 : p == Current ? position_ : length();
    position_ = std::max(0L, base + offset);
}

// Asked of the descriptor each time, so it follows writes that extended the file; on failure it
// reports 0.
long DescriptorStream::length() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        if (error_.empty()) {
            error_ = errnoText(errno);
        }
        return 0;
    }
    return static_cast<long>(st.st_size);
}

void DescriptorStream::truncate(long length) {
    if (error_.empty() && ::ftruncate(fd_, length) != 0) {
        error_ = errnoText(errno);
    }
}

}  // namespace varnel
