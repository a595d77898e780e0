#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace varnel::media {

// A source file read front to back, for the formats decoded here without
// FFmpeg. Opened read-only; failures raise FileError naming the file.
class SourceFile {
public:
    explicit SourceFile(const std::filesystem::path& file);

    const std::filesystem::path& path() const { return path_; }
    std::int64_t size() const { return size_; }
    // Reads up to `bytes` bytes; fewer only at the end of the file.
    std::size_t read(void* buffer, std::size_t bytes);
    // Reads exactly `bytes` bytes or raises.
    void readExactly(void* buffer, std::size_t bytes);

private:
    struct Closer {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };

    std::filesystem::path path_;
    std::unique_ptr<std::FILE, Closer> stream_;
    std::int64_t size_ = 0;
};

}  // namespace varnel::media
