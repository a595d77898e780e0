#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "media/AudioEncoder.h"
#include "media/encode/OutputFile.h"

namespace varnel::media {

// PCM WAV: unsigned 8-bit, signed 16 or 32-bit integers, any rate, mono or
// stereo. The RIFF and data sizes are written on finish().
class WavEncoder : public AudioEncoder {
public:
    WavEncoder(const WavFormat& format, const std::filesystem::path& file,
               const std::filesystem::path& target);

    int sampleRate() const override { return format_.sampleRate; }
    int channels() const override { return format_.channels; }
    void write(const float* interleaved, std::int64_t frames) override;
    void finish() override;

private:
    void writeHeader(std::uint32_t dataSize);

    WavFormat format_;
    OutputFile file_;
    std::uint64_t dataSize_ = 0;
    std::vector<unsigned char> pcm_;
};

}  // namespace varnel::media
