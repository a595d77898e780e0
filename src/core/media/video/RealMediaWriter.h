#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "media/video/FfmpegObjects.h"
#include "media/video/RealMediaCodecs.h"

namespace varnel::media {
class FormatConverter;
}

namespace varnel::media::video {

// Encodes interleaved float samples with one RealMedia codec into a file:
// converter to the codec's rate and channels, a FIFO to the encoder's frame
// size, the encoder and FFmpeg's RealMedia muxer.
class RealMediaWriter {
public:
    struct Options {
        bool completeHeader = true;    // rewrite the header with the totals at the end
        bool wholeFramesOnly = false;  // drop, not pad, a trailing partial frame
    };

    // `file` is written; `target` is the name used in messages.
    RealMediaWriter(const std::filesystem::path& file, const std::filesystem::path& target,
                    const RealMediaCodec& codec, int inputRate, int inputChannels, Options options);
    ~RealMediaWriter();
    RealMediaWriter(const RealMediaWriter&) = delete;
    RealMediaWriter& operator=(const RealMediaWriter&) = delete;

    void write(const float* interleaved, std::int64_t frames);
    // Flushes converter, FIFO and encoder, writes the trailer and closes the file.
    void finish();

private:
    void openOutputFile(const std::filesystem::path& file, const RealMediaCodec& codec);
    void initFifo();
    void addSamplesToFifo(const float* interleaved, int frames);
    void encodeFramesFromFifo(bool final);
    void encodeAudioFrame(AVFrame* frame);
    [[noreturn]] void fail(const std::string& step, int err) const;

    std::filesystem::path file_;
    std::filesystem::path target_;
    Options options_;
    OutputFormat output_;
    CodecContext encoder_;
    AudioFifo fifo_;
    Resampler toEncoderFormat_;
    Frame frame_;
    Packet packet_;
    std::unique_ptr<FormatConverter> converter_;
    std::int64_t nextPts_ = 0;
    int frameSize_ = 0;
};

}  // namespace varnel::media::video
