#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "media/AudioEncoder.h"
#include "media/WmaProfiles.h"
#include "media/video/FfmpegObjects.h"

namespace varnel::media {

// Windows Media Audio (FFmpeg's wmav2) in an ASF file, at the rate, channels
// and bit rate of a profile. Samples wait in a FIFO until they fill the
// encoder's frames; finish() encodes the short rest and flushes the encoder.
class WmaEncoder : public AudioEncoder {
public:
    WmaEncoder(const WmaFormat& format, const std::filesystem::path& file,
               const std::filesystem::path& target);

    int sampleRate() const override { return profile_.sampleRate; }
    int channels() const override { return profile_.channels; }
    void write(const float* interleaved, std::int64_t frames) override;
    void finish() override;

private:
    void openOutputFile(const std::filesystem::path& file);
    void openEncoder();
    void writeHeader();
    void addSilence();
    void addSamplesToFifo(const float* interleaved, int frames);
    void loadEncodeAndWrite(int frames);
    void encodeFrame(const AVFrame* frame);
    void writeTrailer();
    [[noreturn]] void fail(const std::string& action, int error) const;

    WmaProfile profile_;
    std::filesystem::path target_;
    video::OutputFormat output_;
    video::CodecContext encoder_;
    AVStream* stream_ = nullptr;
    video::AudioFifo fifo_;
    video::Frame frame_;
    video::Packet packet_;
    std::int64_t pts_ = 0;
    std::vector<std::vector<float>> planes_;
};

}  // namespace varnel::media
