#pragma once

#include <filesystem>

#include "media/WmaProfiles.h"
#include "media/encode/LibavAudioOutput.h"

namespace varnel::media {

// Windows Media Audio (FFmpeg's wmav2) in an ASF file, at the rate, channels
// and bit rate of a profile.
class WmaEncoder : public LibavEncoder {
public:
    WmaEncoder(const WmaFormat& format, const std::filesystem::path& file,
               const std::filesystem::path& target);

private:
    void addSilence();
};

}  // namespace varnel::media
