#pragma once

#include <filesystem>
#include <string>

namespace varnel {

// Opens a file that a user named, for reading. A FIFO, device or socket would
// block a reader for ever, so only a regular file is taken: anything else
// raises FileError "x.wav: not a regular file"; a file that cannot be opened
// raises FileError with the system's cause ("x.wav: No such file or directory").
// Returns the descriptor, which the caller closes.
// `action` leads the message when given: "Cannot open x.wav: not a regular file".
int openRegularFile(const std::filesystem::path& file, const std::string& action = "");

// The same check without keeping the file open.
void checkRegularFile(const std::filesystem::path& file);

// Owns a descriptor.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

}  // namespace varnel
