#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "media/decode/FfmpegInput.h"

namespace varnel::media::ffmpeg {

// The frames a decoder delivers for each packet of a stream, told from the
// packets alone: their durations less what the container asks the decoder to
// skip at the start or discard at the end. Exact only for the demuxer and
// codec pairs whose packet durations are known to add up to the decoded frames.
class PacketFrames {
public:
    explicit PacketFrames(const Input& input);

    bool exact() const { return exact_; }
    // The frames of the next packet in stream order; nullopt when its
    // duration does not tell them exactly.
    std::optional<std::int64_t> next(const AVPacket& packet);

private:
    bool exact_ = false;
    bool firstPacketPrimes_ = false;    // the decoder delivers nothing for it (Vorbis)
    bool durationsAreTrimmed_ = false;  // the end padding is already out of the duration (Ogg)
    // Longer packets are broken: a demuxer that lost data (an Ogg page that
    // fails its checksum) may stretch the next packet over the gap.
    std::int64_t maxFrames_ = 65536;
    std::int64_t ticksPerSample_ = 0;
    bool first_ = true;
    std::int64_t skip_ = 0;
};

// The number of frames a decoder delivers for the file's audio stream, from a
// pass over its packets; nullopt when the packets do not tell. Counting stops
// where the container is damaged past repair, as decoding does.
std::optional<std::int64_t> countFramesFromPackets(const std::filesystem::path& file);

}  // namespace varnel::media::ffmpeg
