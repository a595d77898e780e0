#include "media/encode/WavEncoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/Error.h"

namespace varnel::media {
namespace {

constexpr std::uint64_t kHeaderSize = 44;
// The RIFF size field counts everything after itself, including the pad byte
// of an odd data chunk, in 32 bits.
constexpr std::uint64_t kMaxDataSize =
    std::numeric_limits<std::uint32_t>::max() - (kHeaderSize - 8) - 1;

void putLe(unsigned char* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    }
}

double clamped(float sample) {
    return std::clamp(static_cast<double>(sample), -1.0, 1.0);
}

// One sample in the file's encoding, little-endian.
void encodeSample(float sample, int bitsPerSample, unsigned char* out) {
    const double v = clamped(sample);
    switch (bitsPerSample) {
        case 8:
            out[0] = static_cast<unsigned char>(128 + std::lround(v * 127.0));
            break;
        case 16:
            putLe(out,
                  static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0))),
                  2);
            break;
        default:
            putLe(out,
                  static_cast<std::uint32_t>(
                      static_cast<std::int32_t>(std::llround(v * 2147483647.0))),
                  4);
            break;
    }
}

}  // namespace

WavEncoder::WavEncoder(const WavFormat& format, const std::filesystem::path& file,
                       const std::filesystem::path& target)
    : format_(format), file_(file, target) {
    const int bits = format_.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 32) {
        throw SettingsError(
            describe("Cannot create", target,
                     std::to_string(bits) + " bits per sample is not a WAV format (8, 16 or 32)"));
    }
    if (format_.channels != 1 && format_.channels != 2) {
        throw SettingsError(
            describe("Cannot create", target,
                     std::to_string(format_.channels) + " channels is not a WAV format (1 or 2)"));
    }
    const std::uint64_t byteRate =
        static_cast<std::uint64_t>(format_.sampleRate) * format_.channels * (bits / 8);
    if (format_.sampleRate <= 0 || byteRate > std::numeric_limits<std::uint32_t>::max()) {
        throw SettingsError(
            describe("Cannot create", target,
                     std::to_string(format_.sampleRate) + " Hz is not a WAV sample rate"));
    }
    writeHeader(0);
}

void WavEncoder::writeHeader(std::uint32_t dataSize) {
    const int bytesPerSample = format_.bitsPerSample / 8;
    const std::uint32_t padded = dataSize + (dataSize & 1);
    unsigned char header[kHeaderSize];
    std::copy_n("RIFF", 4, header);
    putLe(header + 4, static_cast<std::uint32_t>(kHeaderSize - 8) + padded, 4);
    std::copy_n("WAVEfmt ", 8, header + 8);
    putLe(header + 16, 16, 4);
    putLe(header + 20, 1, 2);  // integer PCM
    putLe(header + 22, static_cast<std::uint32_t>(format_.channels), 2);
    putLe(header + 24, static_cast<std::uint32_t>(format_.sampleRate), 4);
    putLe(header + 28,
          static_cast<std::uint32_t>(format_.sampleRate * format_.channels * bytesPerSample), 4);
    putLe(header + 32, static_cast<std::uint32_t>(format_.channels * bytesPerSample), 2);
    putLe(header + 34, static_cast<std::uint32_t>(format_.bitsPerSample), 2);
    std::copy_n("data", 4, header + 36);
    putLe(header + 40, dataSize, 4);
    if (file_.size() == 0) {
        file_.append(header, sizeof header);
    } else {
        file_.writeAt(0, header, sizeof header);
    }
}

void WavEncoder::write(const float* interleaved, std::int64_t frames) {
    if (frames <= 0) {
        return;
    }
    const int bytesPerSample = format_.bitsPerSample / 8;
    const std::uint64_t samples = static_cast<std::uint64_t>(frames) * format_.channels;
    const std::uint64_t bytes = samples * bytesPerSample;
    if (dataSize_ + bytes > kMaxDataSize) {
        throw MediaError(describe("Cannot write", file_.target(),
                                  "the audio is longer than a WAV file can hold (4 GB)"));
    }
    pcm_.resize(bytes);
    for (std::uint64_t i = 0; i < samples; ++i) {
        encodeSample(interleaved[i], format_.bitsPerSample, pcm_.data() + i * bytesPerSample);
    }
    file_.append(pcm_.data(), pcm_.size());
    dataSize_ += bytes;
}

void WavEncoder::finish() {
    if (dataSize_ & 1) {
        const unsigned char pad = 0;
        file_.append(&pad, 1);
    }
    writeHeader(static_cast<std::uint32_t>(dataSize_));
    file_.close();
}

}  // namespace varnel::media
