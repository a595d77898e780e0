/*
 * Works out the gain that normalises a file's loudness, turns a dB gain into a sample factor, and
 * measures loudness on blocks as the encoder will receive them. EncodedLoudness converts each
 * block to the output rate and channels first, but only when they differ from the input. Callers
 * add blocks in order and then call finish once, which moves the meter out to them.
 */
#include "convert/Normalising.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "media/FormatConverter.h"

namespace varnel {

double normalisingGainDb(const media::Loudness& loudness, double targetLufs, double ceilingDb) {
    if (!loudness.integrated) {
        return 0.0;
    }
    // Example: a target of -14 LUFS and an integrated loudness of -20 LUFS give +6 dB.
    double gain = targetLufs - *loudness.integrated;
    if (loudness.peak > 0.0) {
        // The gain is capped so the peak lands at the ceiling. With a -1 dB ceiling and a -3 dB
        // peak, the cap is 2 dB, so the +6 dB example becomes +2 dB.
        gain = std::min(gain, ceilingDb - media::peakDb(loudness.peak));
    }
    return gain;
}

float linearGain(double gainDb) {
    // 20·log10 inverted: +6 dB gives about 1.995, and -6 dB gives about 0.501.
    return static_cast<float>(std::pow(10.0, gainDb / 20.0));
}

EncodedLoudness::EncodedLoudness(const std::filesystem::path& source, int inRate, int inChannels,
                                 int outRate, int outChannels, media::PeakKind peak)
    : meter_(source, outChannels, outRate, peak), outChannels_(outChannels) {
    // Blocks already in the encoder's format are measured as they are, not copied.
    if (inRate != outRate || inChannels != outChannels) {
        converter_ =
            std::make_unique<media::FormatConverter>(inRate, inChannels, outRate, outChannels);
    }
}

EncodedLoudness::~EncodedLoudness() = default;

void EncodedLoudness::add(const SampleBlock& block) {
    if (!converter_) {
        meter_.add(block.samples.data(), block.frames());
        return;
    }
    const std::vector<float>& converted = converter_->convert(block.samples.data(), block.frames());
    // The converter's output is interleaved, so its size divided by the channel count gives
    // frames. For example, 2048 floats at 2 channels is 1024 frames.
    meter_.add(converted.data(), static_cast<std::int64_t>(converted.size()) / outChannels_);
}

media::LoudnessMeter EncodedLoudness::finish() {
    if (!converter_) {
        return std::move(meter_);
    }
    // The samples the converter held back are metered before the meter is handed out, so none are
    // left unmeasured.
    const std::vector<float>& rest = converter_->flush();
    meter_.add(rest.data(), static_cast<std::int64_t>(rest.size()) / outChannels_);
    return std::move(meter_);
}

}  // namespace varnel
