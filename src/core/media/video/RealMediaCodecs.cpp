/*
 * Builds, once per process, the RealMedia codec choices whose FFmpeg encoder this build has,
 * keeping the order of the full table.
 */
#include "media/video/RealMediaCodecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace varnel::media::video {
namespace {

// FFmpeg's RealMedia muxer stores RealAudio 1.0 and AC-3; an encoder missing
// from this build drops its entries.
std::vector<RealMediaCodec> listAvailable() {
    const RealMediaCodec all[] = {
        {"RealAudio 1.0 for 14.4 modems (8 Kbps, 8 kHz mono)", "real_144", 8000, 1, 8000},
        {"Dolby AC-3 (64 Kbps, 44.1 kHz mono)", "ac3", 44100, 1, 64000},
        {"Dolby AC-3 (96 Kbps, 44.1 kHz stereo)", "ac3", 44100, 2, 96000},
        {"Dolby AC-3 (128 Kbps, 44.1 kHz stereo)", "ac3", 44100, 2, 128000},
        {"Dolby AC-3 (192 Kbps, 44.1 kHz stereo)", "ac3", 44100, 2, 192000},
        {"Dolby AC-3 (256 Kbps, 48 kHz stereo)", "ac3", 48000, 2, 256000},
    };
    std::vector<RealMediaCodec> available;
    for (const RealMediaCodec& codec : all) {
        // Five entries share the ac3 encoder, so a build without it drops all five at once.
        if (avcodec_find_encoder_by_name(codec.encoder.c_str()) != nullptr) {
            available.push_back(codec);
        }
    }
    return available;
}

}  // namespace

const std::vector<RealMediaCodec>& realMediaCodecs() {
    // The function-local static is built on the first call, thread-safely since C++11, and the
    // same vector is returned for the rest of the run.
    static const std::vector<RealMediaCodec> codecs = listAvailable();
    return codecs;
}

}  // namespace varnel::media::video
