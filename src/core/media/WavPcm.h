#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What both WAV writers share: the header and the sample encoding, so that a
// file written by either holds the same bytes for the same sound.
namespace varnel::media {

constexpr std::uint32_t kWavHeaderBytes = 44;

// The most sound data a WAV file can hold: the RIFF size field counts
// everything after itself, the pad byte of an odd data chunk included, in 32 bits.
constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - (kWavHeaderBytes - 8) - 1;

// The 44 bytes of a plain integer PCM WAV header for `dataBytes` of sound.
std::string wavHeader(int channels, int sampleRate, int bytesPerSample, std::uint32_t dataBytes);

// Writes `count` float samples as little-endian integer PCM of `bytesPerSample`
// bytes (1 is unsigned around 128, 2 to 4 signed). Full scale is 2^(bits-1), as
// the decoders divide by, so that integer samples come back exactly; samples
// beyond it are clipped and NaN is silence.
void encodePcm(const float* samples, std::size_t count, int bytesPerSample, unsigned char* out);

}  // namespace varnel::media
