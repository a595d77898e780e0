#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "media/video/IVideoFile.h"

namespace varnel {

class AtomicFile;

namespace media::video {
class RealMediaWriter;
}

// The video file component on FFmpeg's RealMedia muxer. The codec, audio
// format and flags are taken at Create and hold for that output.
class TVideoFile : public IVideoFile {
public:
    // The container value of Create: the output format number of RM.
    static constexpr int kRealMedia = 4;

    TVideoFile();
    ~TVideoFile() override;

    void Create(const std::string& fileName, int container = kRealMedia) override;
    void Close() override;
    std::unique_ptr<AtomicFile> CloseUnpublished() override;
    void Write(SampleBlock& data) override;
    void SetAudioFormat(int sampleRate, int channels) override;
    void RmFlag1(bool completeHeader) override;
    void RmFlag2(bool wholeFramesOnly) override;
    void Codec(int index) override;
    int CodecCount() override;
    std::string CodecName(int index) override;
    std::pair<int, int> EncodedFormat() override;

private:
    void checkCodecIndex(int index) const;
    void discardOutput();

    int codec_ = 1;
    int sampleRate_ = 44100;
    int channels_ = 2;
    bool completeHeader_ = true;
    bool wholeFramesOnly_ = false;

    std::unique_ptr<AtomicFile> output_;
    std::unique_ptr<media::video::RealMediaWriter> writer_;
    // Why the output was lost (a failed Write or Close); the next Close raises it.
    std::optional<std::string> closeError_;
};

}  // namespace varnel
