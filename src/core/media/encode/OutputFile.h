#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace varnel::media {

// The file an encoder writes: buffered appends, patches at an offset for
// headers known only at the end, and every failure raised as FileError naming
// the target (the name the user will see, not the temporary file).
class OutputFile {
public:
    OutputFile(const std::filesystem::path& file, const std::filesystem::path& target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::filesystem::path& target() const { return target_; }

    void append(const void* data, std::size_t size);
    // Overwrites bytes already appended.
    void writeAt(std::uint64_t offset, const void* data, std::size_t size);
    // Writes out what is buffered and closes; the data is then on its way to disk.
    void close();

    // Bytes appended so far.
    std::uint64_t size() const { return size_; }

private:
    void flush();
    void writeAll(const unsigned char* bytes, std::size_t size, std::uint64_t offset);

    std::filesystem::path target_;
    int fd_ = -1;
    std::vector<unsigned char> buffer_;
    std::uint64_t flushed_ = 0;
    std::uint64_t size_ = 0;
};

}  // namespace varnel::media
