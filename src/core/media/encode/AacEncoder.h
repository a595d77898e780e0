#pragma once

#include <filesystem>

#include "media/encode/LibavAudioOutput.h"

namespace varnel::media {

// AAC-LC through FFmpeg's own encoder in an MP4 audio file (.m4a), at a
// constant bit rate. The source's rate is kept where AAC has it, else the next
// AAC rate above is used. The encoder's delay goes into the file's edit list,
// so players trim it and albums play without gaps.
class AacEncoder : public LibavEncoder {
public:
    AacEncoder(const AacFormat& format, int inputRate, int inputChannels,
               const std::filesystem::path& file, const std::filesystem::path& target);

    // The rate written for a source of this rate.
    static int rateFor(int inputRate);
};

}  // namespace varnel::media
