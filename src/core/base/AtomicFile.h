#pragma once

#include <cstddef>
#include <filesystem>

namespace varnel {

// Writes a file the safe way: the data goes to a file in the target's folder
// that has no name yet (or, where the file system cannot make one, a hidden
// temporary name), which is synced and then published under the target name.
// Until then the target is untouched; a file that is never published is
// removed, and one left by a killed program goes with it (an unnamed file) or
// at the next removeAbandonedTemporaries() of its folder (a named one).
class AtomicFile {
public:
    enum class Mode {
        CreateNew,  // published by link: an existing file of the name is never replaced
        Replace,    // the target is replaced as a whole, keeping its permissions
    };

    AtomicFile(std::filesystem::path target, Mode mode);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    // A name that opens the unpublished file again (for writers that want a
    // path): the temporary name, or the descriptor's entry in /proc.
    const std::filesystem::path& tempPath() const { return temp_; }
    // True while the file has no name of its own in the folder.
    bool unnamed() const { return unnamed_; }

    // Descriptor of the unpublished file, open for reading and writing.
    int fd() const { return fd_; }

    // Appends all bytes at the current offset; raises FileError naming the target.
    void write(const void* data, std::size_t size);

    // Syncs the data and publishes it under the target name. CreateNew raises
    // FileError "the file already exists" when the name is taken.
    void commit();

    // CreateNew only: syncs and publishes under another name in the target's
    // folder (only its file name is used). False, with nothing changed, when
    // that name is taken, so that the caller can try the next one.
    bool publishAs(const std::filesystem::path& name);

    // CreateNew only: syncs and puts the file in place of the file of that
    // name in the target's folder in one rename, keeping its permissions; a
    // crash leaves the old file or the new one whole. The name is replaced
    // itself, never what a link there points to.
    void replaceAs(const std::filesystem::path& name);

    // Removes the unpublished file; the target stays as it was.
    void discard();

    bool committed() const { return committed_; }

    // Tests: make every following AtomicFile a named one, as on a file system
    // without unnamed files.
    static void setUnnamedFilesAllowed(bool allowed);

private:
    void finishWriting();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    Mode mode_;
    int fd_ = -1;
    int folderFd_ = -1;
    bool unnamed_ = false;
    bool committed_ = false;
};

// Replaces the whole content of an existing or new file through an AtomicFile.
void writeFileAtomically(const std::filesystem::path& target, const void* data, std::size_t size);

// Removes the hidden temporary files of AtomicFiles in a folder whose owners
// are gone (a running owner holds a lock on its file). Returns how many.
int removeAbandonedTemporaries(const std::filesystem::path& folder);

}  // namespace varnel
