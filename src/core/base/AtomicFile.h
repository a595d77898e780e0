#pragma once

#include <cstddef>
#include <filesystem>

namespace varnel {

// Writes a file the safe way: the data goes to a temporary file in the target's
// folder, which is synced and then moved into place by commit(). Until then the
// target is untouched; a temporary file that is never committed is removed.
class AtomicFile {
public:
    enum class Mode {
        CreateNew,  // the target must not exist, now or at commit; it is never replaced
        Replace,    // the target is replaced as a whole, keeping its permissions
    };

    AtomicFile(std::filesystem::path target, Mode mode);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& tempPath() const { return temp_; }

    // Descriptor of the temporary file, open for reading and writing.
    int fd() const { return fd_; }

    // Appends all bytes at the current offset; raises FileError naming the target.
    void write(const void* data, std::size_t size);

    // Syncs the data and moves it under the target name.
    void commit();

    // Removes the temporary file; the target stays as it was.
    void discard();

    bool committed() const { return committed_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    Mode mode_;
    int fd_ = -1;
    bool committed_ = false;
};

// Replaces the whole content of an existing or new file through an AtomicFile.
void writeFileAtomically(const std::filesystem::path& target, const void* data, std::size_t size);

}  // namespace varnel
