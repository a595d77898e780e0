/*
 * Builds the 44-byte RIFF/WAVE header field by field in little-endian order, and turns float
 * samples into clipped little-endian integer PCM.
 */
#include "media/WavPcm.h"

#include <algorithm>
#include <cmath>

namespace varnel::media {
namespace {

void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        // Least significant byte first, as RIFF requires.
        out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    }
}

}  // namespace

std::string wavHeader(int channels, int sampleRate, int bytesPerSample, std::uint32_t dataBytes) {
    const auto blockAlign = static_cast<std::uint32_t>(channels * bytesPerSample);
    std::string out = "RIFF";
    // Counts everything after the first 8 bytes, plus the pad an odd data chunk needs: 1001 data
    // bytes give 36 + 1001 + 1 = 1038.
    putLe(out, kWavHeaderBytes - 8 + dataBytes + dataBytes % 2, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);  // integer PCM
    putLe(out, static_cast<std::uint32_t>(channels), 2);
    putLe(out, static_cast<std::uint32_t>(sampleRate), 4);
    // Byte rate is the rate times the block align: 44100 Hz stereo at 2 bytes gives 44100 × 4 =
    // 176400.
    putLe(out, static_cast<std::uint32_t>(sampleRate) * blockAlign, 4);
    putLe(out, blockAlign, 2);
    putLe(out, static_cast<std::uint32_t>(bytesPerSample * 8), 2);
    out += "data";
    putLe(out, dataBytes, 4);
    return out;
}

void encodePcm(const float* samples, std::size_t count, int bytesPerSample, unsigned char* out) {
    // For 2 bytes, scale is 32768 and top 32767, so +1.0 clips to 32767 and -1.0 becomes -32768.
    const double scale = std::ldexp(1.0, 8 * bytesPerSample - 1);
    const auto top = static_cast<std::int64_t>(scale) - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = std::isnan(samples[i]) ? 0.0 : std::clamp<double>(samples[i], -1.0, 1.0);
        auto value = std::clamp<std::int64_t>(std::llround(v * scale), -top - 1, top);
        // 8-bit samples are unsigned: -128..127 shifts to 0..255.
        if (bytesPerSample == 1) {
            value += 128;
        }
        for (int b = 0; b < bytesPerSample; ++b) {
            *out++ = static_cast<unsigned char>(value >> (8 * b) & 0xFF);
        }
    }
}

}  // namespace varnel::media
