#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "media/AudioEncoder.h"

namespace varnel::test {

// A deterministic signal rich enough to make bit rates meaningful: a chord
// per channel and some noise, at about half scale.
inline std::vector<float> testSignal(int rate, int channels, std::int64_t frames) {
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    std::uint32_t seed = 12345;
    for (std::int64_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (static_cast<double>(seed >> 8) / (1 << 24)) * 2 - 1;
            const double t = static_cast<double>(i) / rate;
            const double base = 220.0 * (c + 1);
            const double v = 0.2 * std::sin(2 * M_PI * base * t) +
                             0.1 * std::sin(2 * M_PI * base * 2.5 * t) +
                             0.05 * std::sin(2 * M_PI * base * 7.1 * t) + 0.15 * noise;
            samples[static_cast<std::size_t>(i * channels + c)] = static_cast<float>(v);
        }
    }
    return samples;
}

// Encodes `seconds` of the test signal in blocks of an odd size, as a caller
// would, and returns the number of frames written.
inline std::int64_t encodeSignal(media::AudioEncoder& encoder, double seconds) {
    const int rate = encoder.sampleRate();
    const int channels = encoder.channels();
    const auto frames = static_cast<std::int64_t>(std::llround(seconds * rate));
    const std::vector<float> signal = testSignal(rate, channels, frames);
    constexpr std::int64_t kBlock = 1999;
    for (std::int64_t done = 0; done < frames; done += kBlock) {
        encoder.write(signal.data() + done * channels, std::min(kBlock, frames - done));
    }
    encoder.finish();
    return frames;
}

// Makes the encoder for `format` and encodes into `file`.
inline std::int64_t encodeFile(const media::OutputFormat& format, const std::filesystem::path& file,
                               double seconds, int inputRate = 44100, int inputChannels = 2) {
    auto encoder = media::makeAudioEncoder(format, inputRate, inputChannels, file, file);
    return encodeSignal(*encoder, seconds);
}

inline double field(const std::map<std::string, std::string>& fields, const std::string& key) {
    const auto it = fields.find(key);
    if (it == fields.end()) {
        return -1;
    }
    try {
        return std::stod(it->second);
    } catch (...) {
        return -1;
    }
}

}  // namespace varnel::test
