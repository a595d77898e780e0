#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace varnel {

// Opens a file that a user named, for reading. A FIFO, device or socket would
// block a reader for ever, so only a regular file is taken: anything else
// raises FileError "x.wav: not a regular file" ("not a regular file (a folder)"
// for a folder); a file that cannot be opened raises FileError with the
// system's cause ("x.wav: No such file or directory"). Devices are never
// opened at all. Returns the descriptor, which the caller closes.
// `action` leads the message when given: "Cannot open x.wav: not a regular file".
int openRegularFile(const std::filesystem::path& file, const std::string& action = "");

// The same check without keeping the file open.
void checkRegularFile(const std::filesystem::path& file);

// The whole of a regular file that a user named, of at most `maxBytes` bytes.
// The size is checked before anything is read, and the read stops past the
// limit should the file grow meanwhile; either raises FileError
// "x: too large for <kind> (more than 64 MiB)", `kind` being e.g. "a theme file".
// Every other refusal is as openRegularFile's.
std::string readRegularFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                            const std::string& kind, const std::string& action = "");

// As readRegularFile, but a file that is not there (nor its folder) gives
// nothing instead of an error.
std::optional<std::string> readRegularFileIfPresent(const std::filesystem::path& file,
                                                    std::uint64_t maxBytes, const std::string& kind,
                                                    const std::string& action = "");

// A size for messages: "64 MiB", "512 KiB" or "1000 bytes".
std::string byteSizeText(std::uint64_t bytes);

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
