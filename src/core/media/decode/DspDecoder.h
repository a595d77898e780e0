#pragma once

#include <array>
#include <filesystem>

#include "media/decode/DspAdpcm.h"
#include "media/decode/FixedLengthDecoder.h"

namespace varnel::media {

// ".dsp": Nintendo GameCube DSP ADPCM, mono, after its 96-byte header. FFmpeg
// has no demuxer for it. The loop points are for game players; a file is
// decoded once from start to end.
class DspDecoder final : public FixedLengthDecoder {
public:
    explicit DspDecoder(const std::filesystem::path& file);

private:
    void decode(float* interleaved, std::int64_t frames) override;

    dsp::Header header_;
    int history1_ = 0;
    int history2_ = 0;
    std::int64_t decoded_ = 0;
    std::array<std::int16_t, dsp::kFrameSamples> frame_{};
    int frameUsed_ = dsp::kFrameSamples;  // samples of frame_ already delivered
};

}  // namespace varnel::media
