#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/Error.h"

namespace varnel {

int openRegularFile(const std::filesystem::path& file, const std::string& action) {
    if (file.native().find('\0') != std::string::npos) {
        throw FileError(describe(action, file, "the name holds a NUL character"));
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw FileError(describe(action, file, errnoText(errno)));
    }
    FileDescriptor owner(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        throw FileError(describe(action, file, errnoText(errno)));
    }
    if (S_ISDIR(status.st_mode)) {
        throw FileError(describe(action, file, errnoText(EISDIR)));
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileError(describe(action, file, "not a regular file"));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return owner.release();
}

void checkRegularFile(const std::filesystem::path& file) {
    FileDescriptor fd(openRegularFile(file));
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

}  // namespace varnel
