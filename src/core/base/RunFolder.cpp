/*
 * Gives each run its own working folder under a shared parent and removes the folders that dead
 * runs left. A RunFolder holds an exclusive flock on its folder's descriptor from creation until
 * its destructor has removed the folder. removeAbandonedRunFolders treats a folder whose lock it
 * can take as ownerless and removes it.
 */
#include "base/RunFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Error.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

// A folder is made under a "new-" name, locked, and only then renamed to
// "run-": a cleaner never meets a run folder that is not yet locked.
constexpr const char* kRunPrefix = "run-";
constexpr const char* kNewPrefix = "new-";

}  // namespace

RunFolder::RunFolder(const fs::path& parent) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        throw FileError(describe("Cannot create the working folder", parent, ec.message()));
    }
    // mkdtemp fills in the six X characters in place, giving a name no other run holds.
    std::string pattern = (parent / (std::string(kNewPrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw FileError(describe("Cannot create a working folder in", parent, errnoText(errno)));
    }
    const fs::path fresh = pattern;
    lockFd_ = ::open(fresh.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // LOCK_NB: a fresh folder is never locked by anyone else, so this must succeed at once, never
    // wait.
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        fs::remove(fresh, ec);
        throw FileError(describe("Cannot lock the working folder", fresh, errnoText(err)));
    }
    // substr(4) drops "new-": "new-Ab12Cd" becomes "run-Ab12Cd".
    path_ = parent / (kRunPrefix + fresh.filename().string().substr(4));
    // The lock belongs to the open descriptor, so it stays held across the rename.
    if (::rename(fresh.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        fs::remove(fresh, ec);
        ::close(lockFd_);
        throw FileError(describe("Cannot create the working folder", path_, errnoText(err)));
    }
}

RunFolder::~RunFolder() {
    std::error_code ec;
    // Removed while the lock is still held, so a cleaner never takes a half-removed folder for an
    // abandoned one.
    fs::remove_all(path_, ec);
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

int removeAbandonedRunFolders(const fs::path& parent) {
    std::vector<fs::path> candidates;
    std::error_code ec;
    // Names are gathered first so that removals do not disturb the listing; a listing error simply
    // ends it.
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kRunPrefix, 0) == 0 || name.rfind(kNewPrefix, 0) == 0) {
            candidates.push_back(it->path());
        }
    }
    int removed = 0;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::path& folder : candidates) {
        // O_NOFOLLOW and O_DIRECTORY make links and plain files of these names fail to open, so
        // they stay.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const bool isNew = folder.filename().string().rfind(kNewPrefix, 0) == 0;
        std::error_code timeError;
        // A "new-" folder may belong to a run between making and locking it.
        const bool settled =
            !isNew || now - fs::last_write_time(folder, timeError) > std::chrono::minutes(1);
        // A lock that cannot be taken means a live run owns the folder, and it is kept.
        if (settled && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code removeError;
            if (fs::remove_all(folder, removeError) > 0 && !removeError) {
                ++removed;
            }
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace varnel
