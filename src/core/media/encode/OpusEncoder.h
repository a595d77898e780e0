#pragma once

#include <filesystem>

#include "media/encode/LibavAudioOutput.h"

namespace varnel::media {

// Ogg Opus through libopus, tuned for music ("audio"), at 48 kHz: the caller
// resamples once to the rate Opus works at. The encoder's delay goes into the
// stream's pre-skip, so players start at the first sample.
class OpusEncoder : public LibavEncoder {
public:
    static constexpr int kRate = 48000;

    OpusEncoder(const OpusFormat& format, int inputChannels, const std::filesystem::path& file,
                const std::filesystem::path& target);
};

}  // namespace varnel::media
