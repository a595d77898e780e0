#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>
#include <variant>

#include "media/IAudioFile2LameEnc.h"

namespace varnel::media {

struct WavFormat {
    int sampleRate = 44100;
    int channels = 2;
    int bitsPerSample = 16;  // 8, 16 or 32
};

struct Mp3Format {
    LameSettings settings;
};

struct OggFormat {
    int sampleRate = 44100;
    int channels = 2;
    int bitrate = 128;   // kbit/s, 0 when not used
    int minBitrate = 0;  // kbit/s, 0 when not used
    int maxBitrate = 0;  // kbit/s, 0 when not used
    int quality = -1;    // 0..1000, -1 when not used
};

struct WmaFormat {
    int profile = 10;  // counted from 1
};

// Lossless: the source's rate and channels, and its sample width where it has
// one of 16 bits or less (else 24 bits).
struct FlacFormat {
    int compressionLevel = 5;  // 0 fastest .. 8 smallest
};

enum class OpusMode { Vbr = 0, ConstrainedVbr = 1, Cbr = 2 };

// Always 48 kHz, the rate Opus works at; the source's channels.
struct OpusFormat {
    int bitrate = 128;  // kbit/s
    OpusMode mode = OpusMode::Vbr;
};

// AAC-LC in an MP4 (.m4a) file, constant bit rate.
struct AacFormat {
    int bitrate = 192;  // kbit/s
};

using OutputFormat = std::variant<std::monostate, WavFormat, Mp3Format, OggFormat, WmaFormat,
                                  FlacFormat, OpusFormat, AacFormat>;

// Encodes interleaved float samples at its own rate and channel count into a file.
class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;

    // The format write() takes; the caller converts to it.
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual void write(const float* interleaved, std::int64_t frames) = 0;
    // Flushes the encoder and completes the file (headers, trailers). The file
    // is then renamed into place by the caller.
    virtual void finish() = 0;
};

// Builds the encoder for a format. `file` is the (temporary) file to write,
// `target` the name used in messages. inputRate and inputChannels are what the
// caller has; an encoder that is not told otherwise keeps them. inputBits is
// the width of the source's integer samples, 0 when it has none (a lossy or a
// float source).
std::unique_ptr<AudioEncoder> makeAudioEncoder(const OutputFormat& format, int inputRate,
                                               int inputChannels, const std::filesystem::path& file,
                                               const std::filesystem::path& target,
                                               int inputBits = 0);

// The rate and channels the encoder for a format takes from input of this
// rate and channels, as makeAudioEncoder would build it; nothing is written.
std::pair<int, int> encoderInputFormat(const OutputFormat& format, int inputRate, int inputChannels,
                                       const std::filesystem::path& target);

}  // namespace varnel::media
