#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "media/AudioEncoder.h"
#include "media/IAudioFile2.h"

namespace varnel {

class AtomicFile;

namespace media {
class AudioDecoder;
class FormatConverter;
}  // namespace media

// The audio file component on our decoders and encoders. One instance either
// reads a source (Open, Read) or writes an output (Create, Write,
// CloseUnpublished); Close ends either, and a closed instance can do the other next.
class TAudioFile2 : public IAudioFile2 {
public:
    TAudioFile2();
    ~TAudioFile2() override;

    void Open(const std::string& fileName, int mode = 0, int flags = 1) override;
    void Close() override;
    std::unique_ptr<AtomicFile> CloseUnpublished() override;
    void Create(const std::string& fileName, int flags = 0) override;
    void Write(SampleBlock& data) override;
    SampleBlock Read(int count) override;

    void SetInputFormat(int sampleRate, int channels) override;
    void SetInputBits(int bitsPerSample) override;
    void SetWavFormat(int sampleRate, int channels, int bitsPerSample) override;
    void SetMp3Encoder(const IAudioFile2LameEnc& encoder) override;
    void SetOggFormat(int sampleRate, int channels, int bitrate, int minBitrate, int maxBitrate,
                      std::int16_t quality) override;
    void SetWmaProfile(int index) override;
    void SetFlacFormat(int compressionLevel) override;
    void SetOpusFormat(int bitrate, int mode) override;
    void SetAacFormat(int bitrate) override;

    std::int64_t Length() override;
    bool IsOpen() override;
    std::int64_t Duration() override;
    int Channels() override;
    int SampleRate() override;
    int BitsPerSample() override;
    void Active(bool active) override;
    void SetLoudnessMeasure(std::optional<media::PeakKind> peak,
                            media::BlockHistory history = media::BlockHistory::Exact) override {
        measure_ = peak;
        history_ = history;
    }
    std::optional<media::LoudnessMeter> TakeOutputMeter() override;
    std::pair<int, int> EncodedFormat(const std::string& fileName) override;

private:
    media::AudioDecoder& source();
    void discardOutput();
    void feed(const float* samples, std::int64_t frames);
    // Hands samples already in the encoder's format to it.
    void encode(const std::vector<float>& converted);

    // Reading.
    std::unique_ptr<media::AudioDecoder> decoder_;
    std::filesystem::path sourcePath_;

    // Writing.
    media::OutputFormat format_;
    int inputRate_ = 44100;
    int inputChannels_ = 2;
    int inputBits_ = 0;
    std::unique_ptr<AtomicFile> output_;
    std::unique_ptr<media::AudioEncoder> encoder_;
    std::unique_ptr<media::FormatConverter> converter_;
    std::optional<media::PeakKind> measure_;
    media::BlockHistory history_ = media::BlockHistory::Exact;
    std::optional<media::LoudnessMeter> meter_;  // of the output created last
};

}  // namespace varnel
