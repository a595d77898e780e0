#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "base/Error.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void syncFolder(const fs::path& folder) {
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace

AtomicFile::AtomicFile(fs::path target, Mode mode) : target_(std::move(target)), mode_(mode) {
    // Replace the file a link points to, not the link.
    std::error_code ec;
    if (mode_ == Mode::Replace && fs::is_symlink(target_, ec)) {
        target_ = fs::canonical(target_, ec);
    }
    if (mode_ == Mode::CreateNew && fs::exists(fs::symlink_status(target_, ec))) {
        throw FileError(target_, "the file already exists");
    }
    const fs::path folder = target_.parent_path();
    std::string pattern =
        (folder / ("." + target_.filename().string() + ".varnel-XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        throw FileError(target_, "cannot create a file in " +
                                     (folder.empty() ? std::string(".") : folder.string()) + ": " +
                                     errnoText(errno));
    }
    temp_ = pattern;
}

AtomicFile::~AtomicFile() {
    if (!committed_) {
        discard();
    }
}

void AtomicFile::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(target_, "cannot write: " + errnoText(errno));
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit() {
    if (committed_ || fd_ < 0) {
        throw FileError(target_, "internal error: the file was already finished");
    }
    struct stat original {};
    if (mode_ == Mode::Replace && ::stat(target_.c_str(), &original) == 0) {
        ::fchmod(fd_, original.st_mode & 07777);
        // Keeping the owner only works for root; a failure is not an error.
        if (::fchown(fd_, original.st_uid, original.st_gid) != 0) {
        }
    } else {
        ::fchmod(fd_, 0666 & ~currentUmask());
    }
    if (::fsync(fd_) != 0) {
        const int err = errno;
        discard();
        throw FileError(target_, "cannot write: " + errnoText(err));
    }
    if (::close(fd_) != 0) {
        const int err = errno;
        fd_ = -1;
        discard();
        throw FileError(target_, "cannot write: " + errnoText(err));
    }
    fd_ = -1;

    if (mode_ == Mode::Replace) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            const int err = errno;
            discard();
            throw FileError(target_, "cannot replace the file: " + errnoText(err));
        }
    } else {
        // link() refuses an existing name, so nothing that appeared meanwhile is replaced.
        if (::link(temp_.c_str(), target_.c_str()) == 0) {
            ::unlink(temp_.c_str());
        } else if (errno == EEXIST) {
            discard();
            throw FileError(target_, "the file already exists");
        } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(),
                               RENAME_NOREPLACE) != 0) {
            const int err = errno;
            discard();
            throw FileError(target_, err == EEXIST ? std::string("the file already exists")
                                                   : "cannot create the file: " + errnoText(err));
        }
    }
    committed_ = true;
    syncFolder(target_.parent_path());
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty() && !committed_) {
        ::unlink(temp_.c_str());
    }
}

void writeFileAtomically(const fs::path& target, const void* data, std::size_t size) {
    AtomicFile file(target, AtomicFile::Mode::Replace);
    file.write(data, size);
    file.commit();
}

}  // namespace varnel
