#pragma once

#include <filesystem>

namespace varnel::media::video {

// FFmpeg's RealMedia muxer times audio packets by a frame length that it
// cannot work out for some codecs (RealAudio 1.0): it then writes every packet
// timestamp and the durations as 0, and players show no length. This rewrites
// them in a finished file whose packets each hold one frame of frameSamples
// samples. Durations are written only where the header states them
// (withDurations false leaves a live stream's header as it is).
void restoreRealMediaTiming(const std::filesystem::path& file, const std::filesystem::path& target,
                            int frameSamples, int sampleRate, bool withDurations);

}  // namespace varnel::media::video
