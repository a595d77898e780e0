/*
 * Counts the audio frames a decoder will deliver, from the packets alone and without decoding. The
 * constructor decides from the demuxer and codec whether packet durations can be trusted and how
 * many time-base ticks make one sample. next() turns each packet's duration into frames, less the
 * container's skip and padding requests. It keeps state across calls (the first packet, a pending
 * skip), so one PacketFrames must see the packets in stream order. countFramesFromPackets drives
 * next() over the whole file and sums; one packet it cannot account for abandons the count.
 */
#include "media/decode/PacketFrames.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <string>
#include <utility>

namespace varnel::media::ffmpeg {

PacketFrames::PacketFrames(const Input& input) {
    const std::string demuxer = input.format->iformat->name;
    const AVCodecID codec = input.stream->codecpar->codec_id;
    if (demuxer == "mp3" || demuxer == "wav" || demuxer == "w64" || demuxer == "aiff" ||
        demuxer == "flac" || demuxer == "aac") {
        exact_ = true;
    } else if (demuxer == "ogg" && codec == AV_CODEC_ID_VORBIS) {
        exact_ = firstPacketPrimes_ = durationsAreTrimmed_ = true;
        maxFrames_ = 4096;  // half the longest block
    } else if (demuxer == "ogg" && (codec == AV_CODEC_ID_OPUS || codec == AV_CODEC_ID_FLAC)) {
        exact_ = durationsAreTrimmed_ = true;
        maxFrames_ = codec == AV_CODEC_ID_OPUS ? 5760 : 65536;
    }
    // Durations count samples only in a time base that divides a sample.
    const AVRational base = input.stream->time_base;
    const std::int64_t perSample =
        static_cast<std::int64_t>(base.num) * input.stream->codecpar->sample_rate;
    // Example: a time base of 1/88200 at 44100 Hz gives perSample 44100 and 2 ticks per sample,
    // while 1/1000 (milliseconds) at 44100 Hz leaves 1000 % 44100 nonzero, so the stream is not
    // exact.
    if (perSample <= 0 || base.den % perSample != 0) {
        exact_ = false;
    } else {
        ticksPerSample_ = base.den / perSample;
    }
}

// The decoder's trimming, step for step: a skip request holds until whole
// frames or the start of one have used it up; an end padding applies only to
// a frame that can hold it.
std::optional<std::int64_t> PacketFrames::next(const AVPacket& packet) {
    std::int64_t padding = 0;
    size_t size = 0;
    const std::uint8_t* side = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (side != nullptr && size >= 10) {
        // The first 4 bytes are the skip at the start, read signed and clamped at zero; the next 4
        // are the end padding. A new skip replaces any still pending.
        skip_ = std::max<std::int64_t>(static_cast<std::int32_t>(AV_RL32(side)), 0);
        padding = durationsAreTrimmed_ ? 0 : AV_RL32(side + 4);
    }
    const std::int64_t ticks = packet.duration;
    // ticksPerSample_ is nonzero past the exact_ test, because exact_ is cleared whenever it was
    // not set, so the modulo cannot divide by zero.
    if (!exact_ || ticks <= 0 || ticks % ticksPerSample_ != 0 ||
        ticks / ticksPerSample_ > maxFrames_) {
        return std::nullopt;
    }
    std::int64_t frames = ticks / ticksPerSample_;
    // std::exchange clears first_ on the first call whatever the codec, so priming applies to one
    // packet only.
    if (std::exchange(first_, false) && firstPacketPrimes_) {
        return 0;
    }
    // A discarded packet delivers nothing but still uses up its frames of a pending skip.
    if ((packet.flags & AV_PKT_FLAG_DISCARD) != 0) {
        skip_ = std::max<std::int64_t>(skip_ - frames, 0);
        return 0;
    }
    if (skip_ >= frames) {
        skip_ -= frames;
        return 0;
    }
    // Example: a skip of 1105 on a 1152-frame packet leaves 47 frames and no skip for later
    // packets.
    frames -= std::exchange(skip_, 0);
    // Example: 1152 frames with a padding of 500 leave 652; a padding of 2000 does not fit the
    // frame and is ignored.
    if (padding > 0 && padding <= frames) {
        frames -= padding;
    }
    return frames;
}

std::optional<std::int64_t> countFramesFromPackets(const std::filesystem::path& file) {
    Input input = openInputFile(file);
    PacketFrames frames(input);
    if (!frames.exact()) {
        return std::nullopt;
    }
    PacketPtr packet = makePacket();
    std::int64_t total = 0;
    while (readPacket(input, packet.get()) == 0) {
        const std::optional<std::int64_t> count = frames.next(*packet);
        av_packet_unref(packet.get());
        if (!count) {
            return std::nullopt;
        }
        total += *count;
    }
    return total;
}

}  // namespace varnel::media::ffmpeg
