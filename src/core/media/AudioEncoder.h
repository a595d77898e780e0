#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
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
    int bitrate = 128;    // kbit/s, 0 when not used
    int minBitrate = 0;   // kbit/s, 0 when not used
    int maxBitrate = 0;   // kbit/s, 0 when not used
    int quality = -1;     // 0..1000, -1 when not used
};

struct WmaFormat {
    int profile = 10;  // counted from 1
};

using OutputFormat = std::variant<std::monostate, WavFormat, Mp3Format, OggFormat, WmaFormat>;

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
// caller has; an encoder that is not told otherwise keeps them.
std::unique_ptr<AudioEncoder> makeAudioEncoder(const OutputFormat& format, int inputRate,
                                               int inputChannels,
                                               const std::filesystem::path& file,
                                               const std::filesystem::path& target);

}  // namespace varnel::media
