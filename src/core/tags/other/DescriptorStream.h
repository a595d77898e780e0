#pragma once

#include <taglib/tiostream.h>

#include <filesystem>
#include <string>

namespace varnel {

// A file descriptor as TagLib's stream, so that TagLib edits a file we hold
// open without a name. Reads and writes go straight to the descriptor; the
// first failure is kept (TagLib itself does not look), and nothing more is
// written after it, so the caller can tell a full disk from a finished save.
class DescriptorStream : public TagLib::IOStream {
public:
    DescriptorStream(int fd, std::filesystem::path shownName);

    TagLib::FileName name() const override { return shownName_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start = 0,
                unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return false; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return position_; }
    long length() override;
    void truncate(long length) override;

    // The cause of the first failure; empty when there was none.
    const std::string& error() const { return error_; }

private:
    bool readAt(long offset, char* data, std::size_t size, std::size_t& done);
    bool writeAt(long offset, const char* data, std::size_t size);
    // Moves the bytes from `from` to the end of the file to `to`.
    bool moveTail(long from, long to);

    int fd_;
    std::filesystem::path shownName_;
    long position_ = 0;
    std::string error_;
};

}  // namespace varnel
