#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace varnel::media {

// Nintendo GameCube DSP ADPCM: frames of 8 bytes, a header byte
// (coefficient pair index << 4 | scale exponent) and 14 signed nibbles, high
// nibble first, each predicted from the two samples before it.
namespace dsp {

constexpr int kHeaderBytes = 96;
constexpr int kFrameBytes = 8;
constexpr int kFrameSamples = 14;

// The big-endian header of a ".dsp" file.
struct Header {
    std::uint32_t sampleCount = 0;
    std::uint32_t nibbleCount = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t loopFlag = 0;
    std::uint16_t format = 0;  // 0 for ADPCM
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    std::uint32_t currentAddress = 0;
    std::array<std::int16_t, 16> coefficients{};
    std::uint16_t gain = 0;
    std::uint16_t predictorScale = 0;
    std::int16_t history1 = 0;
    std::int16_t history2 = 0;
    std::uint16_t loopPredictorScale = 0;
    std::int16_t loopHistory1 = 0;
    std::int16_t loopHistory2 = 0;
};

Header parseHeader(const std::array<std::uint8_t, kHeaderBytes>& bytes);

// What is wrong with a header for a file of fileSize bytes; empty when nothing is.
std::string headerProblem(const Header& header, std::int64_t fileSize);

// Bytes of frames that hold `samples` samples.
std::int64_t bytesFor(std::int64_t samples);

// Decodes one frame into 14 samples, carrying the two-sample history along.
// False when the frame names a coefficient pair that does not exist.
bool decodeFrame(const std::uint8_t* frame, const std::array<std::int16_t, 16>& coefficients,
                 int& history1, int& history2, std::array<std::int16_t, kFrameSamples>& out);

}  // namespace dsp
}  // namespace varnel::media
