/*
 * Walks a folder tree depth first, using a stack of folders instead of recursion. Each folder is
 * listed whole and sorted. Its files are visited, and then its subfolders are pushed in reverse so
 * that the first by name comes off next. Folders are known by device and inode, so each is entered
 * once however many links reach it, and skip is matched the same way. A folder that cannot be
 * listed raises FileError and ends the walk.
 */
#include "base/FolderWalk.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "base/Error.h"

namespace fs = std::filesystem;

namespace varnel {

void walkFolder(const fs::path& folder, bool subFolders,
                const std::function<void(const fs::path& entry)>& visit, const fs::path& skip) {
    std::set<std::pair<dev_t, ino_t>> seen;
    struct stat skipped {};
    const bool haveSkip = !skip.empty() && ::stat(skip.c_str(), &skipped) == 0;
    const auto enter = [&](const fs::path& dir) {
        struct stat status {};
        if (::stat(dir.c_str(), &status) != 0 ||
            (haveSkip && status.st_dev == skipped.st_dev && status.st_ino == skipped.st_ino)) {
            return false;
        }
        return seen.emplace(status.st_dev, status.st_ino).second;
    };
    std::vector<fs::path> pending;
    // Without subFolders the top folder is listed even when stat fails; with them, a top folder
    // that fails stat or equals skip is never listed.
    if (!subFolders || enter(folder)) {
        pending.push_back(folder);
    }
    while (!pending.empty()) {
        const fs::path dir = pending.back();
        pending.pop_back();
        std::vector<fs::path> entries;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            entries.push_back(it->path());
        }
        if (ec) {
            throw FileError(dir, "cannot list the folder: " + ec.message());
        }
        // Listed by name, the way a file manager shows them.
        std::sort(entries.begin(), entries.end());
        std::vector<fs::path> below;
        for (const fs::path& entry : entries) {
            // is_directory follows links, so a linked folder counts as a folder; on an error it
            // answers false and the entry is visited.
            if (subFolders && fs::is_directory(entry, ec)) {
                if (enter(entry)) {
                    below.push_back(entry);
                }
                continue;
            }
            visit(entry);
        }
        // With below = [a, b], b is pushed first and a last, so a is walked next.
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
}

}  // namespace varnel
