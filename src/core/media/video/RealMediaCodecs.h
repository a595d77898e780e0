#pragma once

#include <string>
#include <vector>

namespace varnel::media::video {

// One entry of the RealMedia codec list: an encoder with the format it writes.
struct RealMediaCodec {
    std::string name;     // as the user reads it in the codec list
    std::string encoder;  // FFmpeg's encoder name
    int sampleRate;
    int channels;
    int bitRate;  // bit/s
};

// The codecs this machine's FFmpeg can encode into RealMedia, in list order.
const std::vector<RealMediaCodec>& realMediaCodecs();

}  // namespace varnel::media::video
