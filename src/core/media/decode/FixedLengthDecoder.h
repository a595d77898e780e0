#pragma once

#include <cstdint>
#include <filesystem>

#include "media/AudioDecoder.h"
#include "media/decode/SourceFile.h"

namespace varnel::media {

// A source whose length is known once it is open, from its size or header:
// the formats decoded here without FFmpeg. Serves read() in any block size
// from the derived class's decode().
class FixedLengthDecoder : public AudioDecoder {
public:
    int sampleRate() const final { return sampleRate_; }
    int channels() const final { return channels_; }
    // Raw PCM and the ADPCM formats all decode to 16-bit integers.
    int bitsPerSample() const final { return 16; }
    std::int64_t length() final { return length_; }
    std::int64_t durationMs() final;
    std::int64_t read(float* interleaved, std::int64_t maxFrames) final;

protected:
    explicit FixedLengthDecoder(const std::filesystem::path& file) : source_(file) {}

    void setFormat(int sampleRate, int channels, std::int64_t length);
    SourceFile& source() { return source_; }
    // Decodes the next `frames` frames, which the source holds.
    virtual void decode(float* interleaved, std::int64_t frames) = 0;

private:
    SourceFile source_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::int64_t length_ = 0;
    std::int64_t position_ = 0;
};

}  // namespace varnel::media
