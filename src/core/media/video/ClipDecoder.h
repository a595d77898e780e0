#pragma once

#include <atomic>
#include <filesystem>
#include <vector>

#include "media/decode/FfmpegInput.h"
#include "media/video/FfmpegObjects.h"

namespace varnel::media::video {

// Decodes the sound track of a media file into interleaved float samples at
// the rate and channel count of its first frame. Setting `cancel` ends a
// read that is under way; the next call then raises RenderingCancelled.
class ClipDecoder {
public:
    ClipDecoder(const std::filesystem::path& file, const std::atomic<bool>& cancel);
    ~ClipDecoder();
    ClipDecoder(const ClipDecoder&) = delete;
    ClipDecoder& operator=(const ClipDecoder&) = delete;

    // Valid once decode() has delivered samples.
    int sampleRate() const { return outRate_; }
    int channels() const { return outLayout_.nb_channels; }

    // Replaces `out` with the next decoded samples; false at the end.
    bool decode(std::vector<float>& out);

private:
    void openInputFile();
    void openDecoder();
    void sendNextPacket();
    void convertFrame(std::vector<float>& out);
    void checkCancel() const;
    [[noreturn]] void fail(const std::string& cause, int err) const;
    static int interrupt(void* cancel);

    std::filesystem::path file_;
    const std::atomic<bool>& cancel_;
    ffmpeg::Input input_;
    CodecContext decoder_;
    Packet packet_;
    Frame frame_;

    // The converter takes frames of one format; a frame of another rebuilds it.
    Resampler toFloat_;
    AVChannelLayout inLayout_{};
    int inFormat_ = -1;
    int inRate_ = 0;
    AVChannelLayout outLayout_{};
    int outRate_ = 0;
};

}  // namespace varnel::media::video
