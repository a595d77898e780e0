#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace varnel {
class AtomicFile;
}

namespace varnel::media::video {

struct PcmFormat {
    int channels = 2;
    int sampleRate = 44100;
    int bytesPerSample = 2;  // 1 (unsigned 8-bit), 2, 3 or 4 (signed)

    // Why the format cannot be written, or empty.
    std::string problem() const;
};

// Writes a plain PCM WAV file through an AtomicFile that replaces the target
// at commit(); a writer destroyed before that leaves the target as it was.
class WavFileWriter {
public:
    WavFileWriter(const std::filesystem::path& target, const PcmFormat& format);
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Appends frames of interleaved float samples in [-1, 1], clipped beyond.
    void write(const float* interleaved, std::int64_t frames);
    void commit();

private:
    std::string header(std::uint32_t dataBytes) const;

    PcmFormat format_;
    std::unique_ptr<AtomicFile> file_;
    std::uint64_t dataBytes_ = 0;
    std::vector<unsigned char> buffer_;
};

}  // namespace varnel::media::video
