#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnel {

// A tag text without the blanks and control characters (bytes up to 0x20) at its ends.
std::string trimmedTagText(std::string_view text);

// The ID3v2 reader's working record: what the tag at the start of a file holds
// before its texts are trimmed into an ID3StructV2.
struct TagInfo {
    std::array<unsigned char, 10> Header{};  // the first ten bytes of the file
    std::int64_t FileSize = 0;
    std::array<std::string, 7> Frames;  // UTF-8 texts in the order of the frame table
};

// A tagged file opened for reading only. Tag readers never change the file, and
// only a regular file is opened, so that a FIFO or a device cannot block them.
class TagSource {
public:
    // Raises FileError "Cannot open <path>: <cause>".
    explicit TagSource(const std::filesystem::path& path);
    ~TagSource();
    TagSource(const TagSource&) = delete;
    TagSource& operator=(const TagSource&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The size when the file was opened.
    std::int64_t size() const { return size_; }

    // Reads up to size bytes at the current offset; fewer only at the end of
    // the file. Raises FileError "Cannot read <path>: <cause>".
    std::size_t read(void* buffer, std::size_t size);
    // Reads up to size bytes at offset, without moving the current offset.
    std::string readAt(std::int64_t offset, std::size_t size);
    void seek(std::int64_t offset);

private:
    std::size_t readInto(char* buffer, std::size_t size, std::int64_t offset);

    std::filesystem::path path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::int64_t offset_ = 0;
};

}  // namespace varnel
