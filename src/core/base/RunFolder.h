#pragma once

#include <filesystem>

namespace varnel {

// A working folder of one run under a shared folder: "run-XXXXXX", locked by
// the run while it lives and removed with its content when it ends. Runs side
// by side each have their own; a folder whose owner died (no lock held) is
// removed by removeAbandonedRunFolders at the next start.
class RunFolder {
public:
    // Creates the shared folder if needed and a fresh run folder in it.
    explicit RunFolder(const std::filesystem::path& parent);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int lockFd_ = -1;
};

// Removes the run folders under parent whose owners are gone; files a user put
// there and the folders of running runs stay. Returns how many were removed.
int removeAbandonedRunFolders(const std::filesystem::path& parent);

}  // namespace varnel
