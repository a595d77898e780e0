/*
 * Implements AtomicFile on top of POSIX descriptors. The constructor opens the target's folder
 * once and creates the unpublished file there: an O_TMPFILE file with no name for CreateNew where
 * the file system allows it, otherwise a hidden name created exclusively and locked. write() fills
 * that file and finishWriting() sets its permissions and syncs it. commit(), publishAs() or
 * replaceAs() then give it its final name through the folder descriptor, by link, by renameat2
 * without replacing, or by rename. The destructor discards whatever was not committed, and
 * removeAbandonedTemporaries() deletes hidden names whose lock nobody holds any more.
 */
#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <random>
#include <string>

#include "base/Error.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

// A hidden name is "." plus the target's file name, this marker and six random characters, so for
// a.ogg it looks like ".a.ogg.varnel-Q3x9Zk".
constexpr const char* kTempMarker = ".varnel-";
constexpr std::size_t kTempSuffixLength = 6;

// Read only by the constructor; being atomic, it can be switched from another thread without a
// data race.
std::atomic<bool> unnamedFilesAllowed{true};

// The umask can only be read by setting it, so the old mask is put back at once.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The parent of a bare file name is empty, and "." makes open() use the current folder instead.
std::string folderText(const fs::path& folder) {
    return folder.empty() ? std::string(".") : folder.string();
}

// Each character is one of the 62 letters and digits; every thread keeps its own generator, seeded
// from random_device mixed with the process id.
std::string randomSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}() ^
                                           static_cast<std::uint64_t>(::getpid())};
    std::string suffix;
    for (std::size_t i = 0; i < kTempSuffixLength; ++i) {
        suffix += letters[generator() % (sizeof letters - 1)];
    }
    return suffix;
}

// The name must start with '.' and the last marker must end exactly six characters before the end:
// ".a.varnel-abcdef" has the marker at 2, and 2 + 8 + 6 = 16 is its length.
bool isTemporaryName(const std::string& name) {
    const std::size_t marker = name.rfind(kTempMarker);
    return name.size() > 1 && name[0] == '.' && marker != std::string::npos &&
           name.size() == marker + std::char_traits<char>::length(kTempMarker) + kTempSuffixLength;
}

}  // namespace

void AtomicFile::setUnnamedFilesAllowed(bool allowed) {
    unnamedFilesAllowed = allowed;
}

AtomicFile::AtomicFile(fs::path target, Mode mode) : target_(std::move(target)), mode_(mode) {
    // Replace the file a link points to, not the link.
    std::error_code ec;
    // On failure canonical() returns an empty path, which the file name check below then rejects.
    if (mode_ == Mode::Replace && fs::is_symlink(target_, ec)) {
        target_ = fs::canonical(target_, ec);
    }
    // A NUL would cut the name short at the system calls.
    if (target_.filename().empty() || target_.string().find('\0') != std::string::npos) {
        throw FileError(target_, "not a usable file name");
    }
    const fs::path folder = target_.parent_path();
    // Every later step works relative to this folder, even if its name is
    // changed to point elsewhere meanwhile.
    folderFd_ = ::open(folderText(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        throw FileError(target_,
                        "cannot create a file in " + folderText(folder) + ": " + errnoText(errno));
    }
    // O_TMPFILE gives a file in the folder with no name; temp_ becomes its /proc entry so that
    // tempPath() can still open it.
    if (mode_ == Mode::CreateNew && unnamedFilesAllowed) {
        fd_ = ::openat(folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            unnamed_ = true;
            temp_ = "/proc/self/fd/" + std::to_string(fd_);
            return;
        }
        const int err = errno;
        // Only a file system without unnamed files falls back to a named one.
        if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT) {
            ::close(folderFd_);
            throw FileError(
                target_, "cannot create a file in " + folderText(folder) + ": " + errnoText(err));
        }
    }
    // err starts as EEXIST so that the loop runs at least once; it tries up to 100 random names
    // but goes on only while the last one already existed, and O_EXCL with O_NOFOLLOW refuses both
    // an existing file and a link.
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        const std::string name = "." + target_.filename().string() + kTempMarker + randomSuffix();
        fd_ = ::openat(folderFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0600);
        err = fd_ < 0 ? errno : 0;
        if (fd_ >= 0) {
            temp_ = folder / name;
        }
    }
    if (fd_ < 0) {
        ::close(folderFd_);
        throw FileError(target_,
                        "cannot create a file in " + folderText(folder) + ": " + errnoText(err));
    }
    // The lock tells a later run that this file's owner is still at work.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

// Closing the folder descriptor comes after discard(), which still needs it to unlink a named
// temporary.
AtomicFile::~AtomicFile() {
    if (!committed_) {
        discard();
    }
    if (folderFd_ >= 0) {
        ::close(folderFd_);
    }
}

// Short writes move on by the count written, and a write cut off by a signal is simply tried
// again.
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

// Called again by each publishing method, it raises once the file is committed. Replace copies the
// mode bits of the existing target, otherwise 0666 minus the umask is used, so umask 022 gives
// 0644. The data is synced before any name points at it.
void AtomicFile::finishWriting() {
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
        throw FileError(target_, "cannot write: " + errnoText(errno));
    }
}

// On false the descriptor stays open and nothing is committed, so the caller can call again with
// the next name.
bool AtomicFile::publishAs(const fs::path& name) {
    if (mode_ != Mode::CreateNew) {
        throw FileError(target_, "internal error: a replacing file cannot be published");
    }
    const fs::path published = target_.parent_path() / name.filename();
    const std::string leaf = name.filename().string();
    if (leaf.empty() || leaf.find('\0') != std::string::npos) {
        throw FileError(published, "not a usable file name");
    }
    finishWriting();
    int result;
    // The /proc entry links the nameless file into the folder; where /proc is not mounted, the
    // AT_EMPTY_PATH form on the descriptor is tried instead.
    if (unnamed_) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        result = ::linkat(AT_FDCWD, self.c_str(), folderFd_, leaf.c_str(), AT_SYMLINK_FOLLOW);
        if (result != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
            result = ::linkat(fd_, "", folderFd_, leaf.c_str(), AT_EMPTY_PATH);
        }
    } else {
        const std::string tempLeaf = temp_.filename().string();
        // link() refuses an existing name, so nothing that appeared meanwhile is replaced.
        result = ::linkat(folderFd_, tempLeaf.c_str(), folderFd_, leaf.c_str(), 0);
        if (result == 0) {
            ::unlinkat(folderFd_, tempLeaf.c_str(), 0);
        } else if (errno != EEXIST) {
            // File systems without hard links still rename without replacing.
            result =
                ::renameat2(folderFd_, tempLeaf.c_str(), folderFd_, leaf.c_str(), RENAME_NOREPLACE);
        }
    }
    if (result != 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw FileError(published, "cannot create the file: " + errnoText(errno));
    }
    ::close(fd_);
    fd_ = -1;
    committed_ = true;
    // From here target() reports the name that was really used.
    target_ = published;
    ::fsync(folderFd_);
    return true;
}

// CreateNew uses publishAs with the target's own name. Replace always has a named temporary,
// because the constructor tries O_TMPFILE for CreateNew only. Any failure removes the temporary
// before the error goes on to the caller.
void AtomicFile::commit() {
    try {
        if (mode_ == Mode::CreateNew) {
            if (!publishAs(target_.filename())) {
                throw FileError(target_, "the file already exists");
            }
            return;
        }
        finishWriting();
        // The close comes before the rename, so an error reported only at close stops the old file
        // from being replaced.
        if (::close(fd_) != 0) {
            fd_ = -1;
            throw FileError(target_, "cannot write: " + errnoText(errno));
        }
        fd_ = -1;
        const std::string tempLeaf = temp_.filename().string();
        const std::string leaf = target_.filename().string();
        // renameat swaps the whole target in one step, and the folder sync that follows makes the
        // new entry last.
        if (::renameat(folderFd_, tempLeaf.c_str(), folderFd_, leaf.c_str()) != 0) {
            throw FileError(target_, "cannot replace the file: " + errnoText(errno));
        }
        committed_ = true;
        ::fsync(folderFd_);
    } catch (...) {
        discard();
        throw;
    }
}

void AtomicFile::replaceAs(const fs::path& name) {
    if (mode_ != Mode::CreateNew) {
        throw FileError(target_, "internal error: a replacing file is replaced by commit()");
    }
    const fs::path published = target_.parent_path() / name.filename();
    const std::string leaf = name.filename().string();
    if (leaf.empty() || leaf.find('\0') != std::string::npos) {
        throw FileError(published, "not a usable file name");
    }
    finishWriting();
    // Only a regular file under that name passes on its mode bits; AT_SYMLINK_NOFOLLOW keeps a
    // link's target out of this.
    struct stat old {};
    if (::fstatat(folderFd_, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode)) {
        ::fchmod(fd_, old.st_mode & 07777);
        ::fsync(fd_);
    }
    std::string tempLeaf;
    if (unnamed_) {
        // rename() needs a name: one for the moment of the rename only, locked
        // so that another run's cleaning leaves it alone.
        ::flock(fd_, LOCK_EX | LOCK_NB);
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        int err = EEXIST;
        for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
            tempLeaf = "." + leaf + kTempMarker + randomSuffix();
            int result =
                ::linkat(AT_FDCWD, self.c_str(), folderFd_, tempLeaf.c_str(), AT_SYMLINK_FOLLOW);
            if (result != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
                result = ::linkat(fd_, "", folderFd_, tempLeaf.c_str(), AT_EMPTY_PATH);
            }
            err = result == 0 ? 0 : errno;
        }
        // After 100 names that were all taken, or any other link error, the unnamed file stays
        // unpublished and the destructor drops it.
        if (err != 0) {
            throw FileError(published, "cannot replace the file: " + errnoText(err));
        }
    } else {
        tempLeaf = temp_.filename().string();
    }
    // When the rename fails, the short-lived link of an unnamed file is removed so that no stray
    // name is left; a named temporary is left to discard().
    if (::renameat(folderFd_, tempLeaf.c_str(), folderFd_, leaf.c_str()) != 0) {
        const int err = errno;
        if (unnamed_) {
            ::unlinkat(folderFd_, tempLeaf.c_str(), 0);
        }
        throw FileError(published, "cannot replace the file: " + errnoText(err));
    }
    ::close(fd_);
    fd_ = -1;
    committed_ = true;
    target_ = published;
    ::fsync(folderFd_);
}

// Closing the descriptor of an unnamed file is enough to free it; a named one is unlinked through
// the folder descriptor.
void AtomicFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty() && !committed_ && !unnamed_ && folderFd_ >= 0) {
        ::unlinkat(folderFd_, temp_.filename().c_str(), 0);
        temp_.clear();
    }
}

// If write() raises, the destructor discards the temporary and the target keeps its old content.
void writeFileAtomically(const fs::path& target, const void* data, std::size_t size) {
    AtomicFile file(target, AtomicFile::Mode::Replace);
    file.write(data, size);
    file.commit();
}

// Answers 0 when the folder cannot be opened. The names are gathered first and removed afterwards,
// so the listing is not changed while it is read.
int removeAbandonedTemporaries(const fs::path& folder) {
    const int folderFd = ::open(folderText(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return 0;
    }
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isTemporaryName(name)) {
            names.push_back(name);
        }
    }
    int removed = 0;
    const auto now = std::chrono::system_clock::now();
    for (const std::string& name : names) {
        // O_NOFOLLOW leaves links alone, and O_NONBLOCK keeps the open of a FIFO with that name
        // from hanging.
        const int fd =
            ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat status {};
        // A file made a moment ago may not be locked by its owner yet.
        const bool settled =
            ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            now - std::chrono::system_clock::from_time_t(status.st_mtime) > std::chrono::seconds(2);
        // A live owner still holds the exclusive lock it took at creation, so the lock is only won
        // when that owner is gone; it is held while the name is unlinked.
        if (settled && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlinkat(folderFd, name.c_str(), 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::close(folderFd);
    return removed;
}

}  // namespace varnel
