#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace varnel::media {

// Reads one source as interleaved float samples at its own rate and channels.
class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;

    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // The width of the source's integer samples, 8 to 32; 0 when it has none
    // (a lossy or a float source).
    virtual int bitsPerSample() const { return 0; }
    // Where each channel plays, as FFmpeg's channel mask (AV_CH_* bits, the
    // channels in the order of their bits); 0 when the source does not say.
    virtual std::uint64_t channelMask() const { return 0; }
    // Exact number of frames that read() delivers from the start; may scan the file.
    virtual std::int64_t length() = 0;
    virtual std::int64_t durationMs() = 0;
    // Fills at most maxFrames frames; returns how many, 0 only at the end of the source.
    virtual std::int64_t read(float* interleaved, std::int64_t maxFrames) = 0;
};

// Picks the decoder by the file's extension and content; raises MediaError or
// FileError naming the file when it cannot be read.
std::unique_ptr<AudioDecoder> openAudioDecoder(const std::filesystem::path& file);

}  // namespace varnel::media
