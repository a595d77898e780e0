#include "media/decode/FfmpegInput.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <string>
#include <utility>

#include "base/Error.h"

namespace varnel::media::ffmpeg {

Input openInputFile(const std::filesystem::path& file) {
    Input input;
    input.file = file;
    AVFormatContext* format = nullptr;
    int error = avformat_open_input(&format, file.c_str(), nullptr, nullptr);
    if (error == AVERROR(EINVAL)) {
        // What a demuxer says of content it does not understand.
        error = AVERROR_INVALIDDATA;
    }
    if (error < 0) {
        raise("Cannot open", file, error);
    }
    input.format.reset(format);
    error = avformat_find_stream_info(format, nullptr);
    if (error < 0) {
        raise("Cannot open", file, error);
    }
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index == AVERROR_STREAM_NOT_FOUND) {
        throw MediaError(describe("Cannot open", file, "no audio stream"));
    }
    if (index == AVERROR_DECODER_NOT_FOUND) {
        // Name the codec of the stream the decoder is missing for.
        const int best = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const AVCodecID id =
            best >= 0 ? format->streams[best]->codecpar->codec_id : AV_CODEC_ID_NONE;
        throw MediaError(describe("Cannot open", file,
                                  id == AV_CODEC_ID_NONE ? std::string("the audio codec is unknown")
                                                         : std::string("no decoder for the ") +
                                                               avcodec_get_name(id) + " codec"));
    }
    if (index < 0) {
        raise("Cannot open", file, index);
    }
    input.stream = format->streams[index];
    input.codec = codec;
    // Only the audio stream is demuxed further.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (static_cast<int>(i) != index) {
            format->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    return input;
}

int readPacket(Input& input, AVPacket* packet) {
    for (;;) {
        const int error = av_read_frame(input.format.get(), packet);
        if (isFileSystemError(error)) {
            raise("Cannot read", input.file, error);
        }
        if (error < 0 || packet->stream_index == input.stream->index) {
            return error;
        }
        av_packet_unref(packet);
    }
}

namespace {

// How a demuxer's packets map onto what its decoder delivers. Only pairs whose
// packet durations are known to add up to the decoded frames are listed.
struct PacketTiming {
    bool firstPacketPrimes = false;    // the decoder delivers nothing for it (Vorbis)
    bool durationsAreTrimmed = false;  // the end padding is already out of the duration (Ogg)
    // Longer packets are broken: a demuxer that lost data (an Ogg page that
    // fails its checksum) may stretch the next packet over the gap.
    std::int64_t maxFrames = 65536;
};

std::optional<PacketTiming> packetTiming(const Input& input) {
    const std::string demuxer = input.format->iformat->name;
    const AVCodecID codec = input.stream->codecpar->codec_id;
    if (demuxer == "mp3" || demuxer == "wav" || demuxer == "w64" || demuxer == "aiff" ||
        demuxer == "flac" || demuxer == "aac") {
        return PacketTiming{};
    }
    if (demuxer == "ogg") {
        if (codec == AV_CODEC_ID_VORBIS) {
            return PacketTiming{true, true, 4096};  // half the longest block
        }
        if (codec == AV_CODEC_ID_OPUS || codec == AV_CODEC_ID_FLAC) {
            return PacketTiming{false, true, codec == AV_CODEC_ID_OPUS ? 5760 : 65536};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> countFramesFromPackets(const std::filesystem::path& file) {
    Input input = openInputFile(file);
    const std::optional<PacketTiming> timing = packetTiming(input);
    // Durations count samples only in a time base that divides a sample.
    const AVRational base = input.stream->time_base;
    const std::int64_t perSample =
        static_cast<std::int64_t>(base.num) * input.stream->codecpar->sample_rate;
    if (!timing || perSample <= 0 || base.den % perSample != 0) {
        return std::nullopt;
    }
    const std::int64_t ticksPerSample = base.den / perSample;
    PacketPtr packet = makePacket();
    std::int64_t total = 0;
    bool first = true;
    // The decoder's trimming, step for step: a skip request holds until whole
    // frames or the start of one have used it up; an end padding applies only
    // to a frame that can hold it.
    std::int64_t skip = 0;
    while (readPacket(input, packet.get()) == 0) {
        const std::int64_t ticks = packet->duration;
        std::int64_t padding = 0;
        size_t size = 0;
        const std::uint8_t* side =
            av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
        if (side != nullptr && size >= 10) {
            skip = std::max<std::int64_t>(static_cast<std::int32_t>(AV_RL32(side)), 0);
            padding = timing->durationsAreTrimmed ? 0 : AV_RL32(side + 4);
        }
        const bool discard = (packet->flags & AV_PKT_FLAG_DISCARD) != 0;
        av_packet_unref(packet.get());
        if (ticks <= 0 || ticks % ticksPerSample != 0 ||
            ticks / ticksPerSample > timing->maxFrames) {
            return std::nullopt;
        }
        std::int64_t frames = ticks / ticksPerSample;
        if (std::exchange(first, false) && timing->firstPacketPrimes) {
            continue;
        }
        if (discard) {
            skip = std::max<std::int64_t>(skip - frames, 0);
            continue;
        }
        if (skip >= frames) {
            skip -= frames;
            continue;
        }
        frames -= skip;
        skip = 0;
        if (padding > 0 && padding <= frames) {
            frames -= padding;
        }
        total += frames;
    }
    return total;
}

}  // namespace varnel::media::ffmpeg
