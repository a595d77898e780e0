#pragma once

#include <filesystem>

#include "media/encode/LibavAudioOutput.h"

namespace varnel::media {

// FLAC through FFmpeg's encoder, at the source's rate and channels. A source
// of 16 bits or less is written as 16 bits, anything wider, float included, as
// 24 bits, so that every integer sample comes back as it went in.
class FlacEncoder : public LibavEncoder {
public:
    FlacEncoder(const FlacFormat& format, int inputRate, int inputChannels, int inputBits,
                const std::filesystem::path& file, const std::filesystem::path& target);

    // The width written for a source of this width (0: none, a float source).
    static int bitsFor(int inputBits);
};

}  // namespace varnel::media
