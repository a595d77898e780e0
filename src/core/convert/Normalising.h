#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/SampleBlock.h"
#include "media/LoudnessMeter.h"

namespace varnel {

namespace media {
class FormatConverter;
}

// The gain in dB that brings audio of this loudness to targetLufs, lowered
// where its peak would pass ceilingDb; 0 for audio without a loudness
// (silence, or shorter than one gating block), which is left as it is.
double normalisingGainDb(const media::Loudness& loudness, double targetLufs, double ceilingDb);

// A gain in dB as a factor on the samples.
float linearGain(double gainDb);

// Measures blocks as the encoder will take them: converted to its rate and
// channels, as the writer converts them, so that a change of channels (a mono
// source in a stereo output) is part of the loudness.
class EncodedLoudness {
public:
    EncodedLoudness(const std::filesystem::path& source, int inRate, int inChannels, int outRate,
                    int outChannels, media::PeakKind peak);
    ~EncodedLoudness();
    EncodedLoudness(const EncodedLoudness&) = delete;
    EncodedLoudness& operator=(const EncodedLoudness&) = delete;

    void add(const SampleBlock& block);
    // The meter with everything the converter still held.
    media::LoudnessMeter finish();

private:
    std::unique_ptr<media::FormatConverter> converter_;
    media::LoudnessMeter meter_;
    int outChannels_;
};

}  // namespace varnel
