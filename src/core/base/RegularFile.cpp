/*
 * Opens files a user named only when they are regular, and reads them whole within a byte limit.
 * openRegular looks at the path with stat, opens it non-blocking, looks again at the open
 * descriptor with fstat and then clears O_NONBLOCK; a FileDescriptor holds the descriptor
 * meanwhile, so each throw closes it. readRegularFile and readRegularFileIfPresent both go through
 * openRegular and then readAll, and differ only in that the second turns a missing file or folder
 * into nullopt. byteSizeText formats the limit for the too-large message.
 */
#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/Error.h"

namespace varnel {
namespace {

std::string notRegular(mode_t mode) {
    return S_ISDIR(mode) ? "not a regular file (a folder)" : "not a regular file";
}

// ENOTDIR counts as missing too: in "a.txt/x.wav" the first part is a file, so x.wav simply is not
// there.
bool isMissing(int err) {
    return err == ENOENT || err == ENOTDIR;
}

// The descriptor, or -1 when the file is missing and `missingIsNothing`.
int openRegular(const std::filesystem::path& file, const std::string& action,
                bool missingIsNothing) {
    // c_str() would end the name at the NUL, so the system would be asked for a shorter, different
    // name.
    if (file.native().find('\0') != std::string::npos) {
        throw FileError(describe(action, file, "the name holds a NUL character"));
    }
    // Looked at before opening, so that a device is never opened: opening
    // some has effects of its own.
    struct stat before {};
    // A failing stat is not an error here: the open below reports the cause, and only there does
    // missingIsNothing decide.
    if (::stat(file.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        throw FileError(describe(action, file, notRegular(before.st_mode)));
    }
    // Without O_NONBLOCK, opening a FIFO that was swapped in after the look
    // would wait for a writer that may never come.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (missingIsNothing && isMissing(err)) {
            return -1;
        }
        throw FileError(describe(action, file, errnoText(err)));
    }
    // Closes the descriptor on each throw below; release() at the end hands it to the caller.
    FileDescriptor owner(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw FileError(describe(action, file, errnoText(errno)));
    }
    // Checked again on what was opened: the path may have been replaced between the stat and the
    // open.
    if (!S_ISREG(status.st_mode)) {
        throw FileError(describe(action, file, notRegular(status.st_mode)));
    }
    // Reads then block as usual; should F_GETFL fail, the flag is left as it is.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return owner.release();
}

std::string readAll(const FileDescriptor& fd, const std::filesystem::path& file,
                    std::uint64_t maxBytes, const std::string& kind, const std::string& action) {
    const auto tooLarge = [&] {
        return FileError(describe(
            action, file, "too large for " + kind + " (more than " + byteSizeText(maxBytes) + ")"));
    };
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        throw FileError(describe(action, file, errnoText(errno)));
    }
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        throw tooLarge();
    }
    // Sized to the reported length, which is only a first guess for a file that is changing.
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    // The file may change while it is read: read to its end, but never past the limit.
    while (true) {
        // When full, the buffer grows by 64 KiB but to at most maxBytes + 1, and filling that one
        // extra byte proves the file too large. With maxBytes 100 and a 100-byte file: the buffer
        // is resized to 101; a read of 0 ends the loop, while one more byte makes filled 101 and
        // the buffer's 101 bytes exceed the limit.
        if (filled == bytes.size()) {
            if (bytes.size() > maxBytes) {
                throw tooLarge();
            }
            bytes.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(bytes.size() + 65536, maxBytes + 1)));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR) {
                continue;
            }
            throw FileError(describe(action, file, errnoText(errno)));
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // Trimmed to what was read, should the file have shrunk.
    bytes.resize(filled);
    return bytes;
}

}  // namespace

int openRegularFile(const std::filesystem::path& file, const std::string& action) {
    return openRegular(file, action, false);
}

void checkRegularFile(const std::filesystem::path& file) {
    // The descriptor closes at the end of this scope; only the checks and their errors matter.
    FileDescriptor fd(openRegularFile(file));
}

std::string readRegularFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                            const std::string& kind, const std::string& action) {
    const FileDescriptor fd(openRegular(file, action, false));
    return readAll(fd, file, maxBytes, kind, action);
}

std::optional<std::string> readRegularFileIfPresent(const std::filesystem::path& file,
                                                    std::uint64_t maxBytes, const std::string& kind,
                                                    const std::string& action) {
    const FileDescriptor fd(openRegular(file, action, true));
    // -1 comes back only for a missing file, and only because missingIsNothing was true.
    if (fd.get() < 0) {
        return std::nullopt;
    }
    return readAll(fd, file, maxBytes, kind, action);
}

std::string byteSizeText(std::uint64_t bytes) {
    // Only exact multiples take a unit: 1048576 gives "1 MiB", 3072 gives "3 KiB", and 1536 gives
    // "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) {
        return std::to_string(bytes >> 10) + " KiB";
    }
    return std::to_string(bytes) + " bytes";
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // A self-move would otherwise close the descriptor it then keeps.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

}  // namespace varnel
