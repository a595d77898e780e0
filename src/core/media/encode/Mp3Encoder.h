#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "media/AudioEncoder.h"
#include "media/encode/LameSetup.h"
#include "media/encode/OutputFile.h"

namespace varnel::media {

// MP3 through LAME, configured by replaying the encoder settings. With a VBR
// header the Xing/LAME info frame replaces LAME's placeholder at the start of
// the file on finish().
class Mp3Encoder : public AudioEncoder {
public:
    Mp3Encoder(const Mp3Format& format, int inputRate, int inputChannels,
               const std::filesystem::path& file, const std::filesystem::path& target);

    int sampleRate() const override { return stream_.sampleRate; }
    int channels() const override { return stream_.channels; }
    void write(const float* interleaved, std::int64_t frames) override;
    void finish() override;

private:
    void check(int result);

    LameStream stream_;
    OutputFile file_;
    std::vector<unsigned char> mp3_;
};

}  // namespace varnel::media
