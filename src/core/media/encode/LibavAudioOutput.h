#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "media/AudioEncoder.h"
#include "media/video/FfmpegObjects.h"

namespace varnel::media {

// One audio stream encoded by a libavcodec encoder into a file written by a
// libavformat muxer: the shape every FFmpeg-made output shares. Samples come
// in as interleaved float, wait in a FIFO in the encoder's own sample format
// until they fill its frames, and finish() encodes the short rest, drains the
// encoder and writes the trailer. Every failure names the target.
class LibavAudioOutput {
public:
    struct Setup {
        const char* muxer;    // "flac", "ogg", "ipod"
        const char* encoder;  // "flac", "libopus", "aac"
        AVSampleFormat sampleFormat;
        int sampleRate;
        int channels;
        // The width of the integers the encoder keeps; 0 for a float or
        // 16-bit format. 24 in a 32-bit format holds the value in its top bits.
        int bitsPerRawSample = 0;
        std::int64_t bitRate = 0;  // bit/s, 0 when the encoder does not take one
        // Encoder options beyond these, set before it opens.
        std::function<void(AVCodecContext&)> configure;
    };

    LibavAudioOutput(const Setup& setup, const std::filesystem::path& file,
                     const std::filesystem::path& target);
    ~LibavAudioOutput();
    LibavAudioOutput(const LibavAudioOutput&) = delete;
    LibavAudioOutput& operator=(const LibavAudioOutput&) = delete;

    int sampleRate() const { return setup_.sampleRate; }
    int channels() const { return setup_.channels; }
    // The frames the encoder takes at a time.
    int frameSize() const { return frameSize_; }

    void write(const float* interleaved, std::int64_t frames);
    void finish();

private:
    void openOutputFile(const std::filesystem::path& file);
    void openEncoder();
    void writeHeader();
    void addSamplesToFifo(const float* interleaved, int frames);
    void loadEncodeAndWrite(int frames);
    void encodeFrame(const AVFrame* frame);
    void writeTrailer();
    void startWriteback();
    [[noreturn]] void fail(const std::string& action, int error) const;

    Setup setup_;
    std::filesystem::path target_;
    video::OutputFormat output_;
    video::CodecContext encoder_;
    AVStream* stream_ = nullptr;
    video::AudioFifo fifo_;
    video::Frame frame_;
    video::Packet packet_;
    int frameSize_ = 0;
    std::int64_t pts_ = 0;
    std::vector<unsigned char> converted_;
    // The output once more, to start its writing to disk while encoding goes
    // on, so that the sync before publishing has little left to wait for.
    int syncFd_ = -1;
    std::int64_t startedUpTo_ = 0;
};

// An encoder whose whole work is a LibavAudioOutput; the formats differ in
// their setup only.
class LibavEncoder : public AudioEncoder {
public:
    int sampleRate() const override { return output_.sampleRate(); }
    int channels() const override { return output_.channels(); }
    void write(const float* interleaved, std::int64_t frames) override {
        output_.write(interleaved, frames);
    }
    void finish() override { output_.finish(); }

protected:
    LibavEncoder(const LibavAudioOutput::Setup& setup, const std::filesystem::path& file,
                 const std::filesystem::path& target)
        : output_(setup, file, target) {}

    int frameSize() const { return output_.frameSize(); }

private:
    LibavAudioOutput output_;
};

// Interleaved float samples in [-1, 1] as integers of `bits` bits (8 to 24),
// rounded to nearest: exactly the integers a decoder of such samples started from.
std::int32_t floatToInteger(float sample, int bits);

}  // namespace varnel::media
