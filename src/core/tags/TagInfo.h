#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tags/TagPicture.h"

namespace varnel {

// A tag text without the blanks and control characters (bytes up to 0x20) at its ends.
std::string trimmedTagText(std::string_view text);

// The ID3v2 reader's working record: what the tag at the start of a file holds
// before its texts are trimmed into an ID3StructV2.
struct TagInfo {
    std::array<unsigned char, 10> Header{};  // the first ten bytes of the file
    std::int64_t FileSize = 0;
    std::array<std::string, 7> Frames;      // UTF-8 texts in the order of the frame table
    std::array<std::string, 3> MoreFrames;  // UTF-8 texts of TPOS, TPE2 and TCOM
    std::optional<TagPicture> Picture;      // the front cover, else the first picture
};

// The bytes a tag reader or writer works on: a file opened by path, a
// descriptor the caller owns, or bytes in memory. Tag readers never change the
// file, and only a regular file is opened, so that a FIFO or a device cannot
// block them.
class TagSource {
public:
    // Opens the file. Raises FileError "Cannot open <path>: <cause>".
    explicit TagSource(const std::filesystem::path& path);
    // Reads a descriptor the caller keeps open (and closes) with pread, never
    // moving its offset; errors name shownName. Raises FileError as above.
    static TagSource onDescriptor(int fd, const std::filesystem::path& shownName);
    // Reads bytes that must outlive the source; errors name shownName.
    static TagSource inMemory(std::string_view bytes, const std::filesystem::path& shownName);
    ~TagSource();
    TagSource(const TagSource&) = delete;
    TagSource& operator=(const TagSource&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The size when the source was opened.
    std::int64_t size() const { return size_; }

    // Reads up to size bytes at the current offset; fewer only at the end of
    // the file. Raises FileError "Cannot read <path>: <cause>".
    std::size_t read(void* buffer, std::size_t size);
    // Reads up to size bytes at offset, without moving the current offset.
    std::string readAt(std::int64_t offset, std::size_t size);
    void seek(std::int64_t offset);

private:
    struct Borrowed {};
    TagSource(Borrowed, int fd, const std::filesystem::path& shownName);
    TagSource(std::string_view bytes, const std::filesystem::path& shownName);
    void openDescriptor(int fd);
    std::size_t readInto(char* buffer, std::size_t size, std::int64_t offset);

    std::filesystem::path path_;
    int fd_ = -1;
    bool ownsFd_ = false;
    std::string_view memory_;
    bool inMemory_ = false;
    std::int64_t size_ = 0;
    std::int64_t offset_ = 0;
};

// Where a tag writer puts the tagged file, from its first byte on.
class TagSink {
public:
    virtual ~TagSink() = default;
    // Appends all bytes; raises FileError naming the file.
    virtual void write(const void* data, std::size_t size) = 0;
};

// Writes from offset 0 of a descriptor the caller keeps open, whatever its
// current offset; the caller syncs it. Errors name shownName.
class DescriptorSink : public TagSink {
public:
    DescriptorSink(int fd, std::filesystem::path shownName)
        : fd_(fd), shownName_(std::move(shownName)) {}
    void write(const void* data, std::size_t size) override;
    std::int64_t written() const { return offset_; }

private:
    int fd_;
    std::filesystem::path shownName_;
    std::int64_t offset_ = 0;
};

// Collects the bytes in memory.
class StringSink : public TagSink {
public:
    void write(const void* data, std::size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
    }
    std::string bytes;
};

}  // namespace varnel
