#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "media/AudioDecoder.h"
#include "media/decode/FfmpegInput.h"
#include "media/decode/PacketFrames.h"

namespace varnel::media {

// Every container and codec FFmpeg reads: the best audio stream, decoded and
// converted to interleaved float at the stream's own rate and channel count.
//
// A packet the decoder refuses (a damaged frame, junk between two joined
// files, a frame cut off at the end) is replaced by silence of the packet's
// length, as players do, so that the audio keeps its timing. A source in which
// no packet decodes at all is refused when it is opened. Once length() has
// been told, read() delivers exactly that many frames, whatever damage the
// data holds.
class FfmpegDecoder final : public AudioDecoder {
public:
    explicit FfmpegDecoder(const std::filesystem::path& file);

    int sampleRate() const override { return sampleRate_; }
    int channels() const override { return channels_; }
    int bitsPerSample() const override;
    std::uint64_t channelMask() const override;
    std::int64_t length() override;
    std::int64_t durationMs() override;
    std::int64_t read(float* interleaved, std::int64_t maxFrames) override;

private:
    enum class Step { Frame, Concealed, End };

    void openDecoder();
    void initResampler(const AVFrame& frame);
    void initFifo(const AVFrame& frame);
    Step decodeAudioFrame();
    std::int64_t framesOf(const AVPacket& packet);
    void convertAndStore();
    Step readDecodeConvertAndStore();
    std::int64_t countFrames();
    std::int64_t decodeToEnd();
    std::optional<std::int64_t> containerDurationMs() const;

    ffmpeg::Input input_;
    ffmpeg::PacketFrames packetFrames_;
    ffmpeg::CodecContextPtr decoder_;
    ffmpeg::ResamplerPtr resampler_;
    int resamplerFormat_ = AV_SAMPLE_FMT_NONE;
    ffmpeg::FifoPtr fifo_;
    ffmpeg::PacketPtr packet_;
    ffmpeg::FramePtr frame_;
    std::vector<float> converted_;
    int sampleRate_ = 0;
    int channels_ = 0;
    bool inputEnded_ = false;            // the decoder has been told to flush
    bool finished_ = false;              // the decoder is drained
    std::int64_t unansweredFrames_ = 0;  // frames of the last packet not yet decoded
    bool refusedSinceSend_ = false;
    std::int64_t pendingSilence_ = 0;  // frames of concealment not yet delivered
    std::int64_t delivered_ = 0;
    int firstError_ = 0;
    std::optional<std::int64_t> length_;
};

}  // namespace varnel::media
