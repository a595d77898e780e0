#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Small deterministic ADPCM encoders that make the ".vox" and ".dsp" test
// files from generated tones.
namespace varnel::test {

// A sine at half scale, as 16-bit samples.
std::vector<std::int16_t> sineTone(int sampleRate, double frequency, std::int64_t samples);

// Dialogic OKI ADPCM of 16-bit samples (reduced to 12 bits), two a byte,
// high nibble first. An odd count leaves the last low nibble 0.
std::string encodeOki(const std::vector<std::int16_t>& samples);

// Coefficient pairs for DSP ADPCM in 5.11 fixed point: a few general
// predictors and the one that fits a sine of `frequency` exactly.
std::array<std::int16_t, 16> dspCoefficients(int sampleRate, double frequency);

// Pairs of whole numbers only (multiples of 2048), with which a prediction
// needs no rounding.
std::array<std::int16_t, 16> dspWholeCoefficients();

// The 8-byte frames of DSP ADPCM for the samples, each frame with the pair
// and scale that reproduce it best; history starts at 0.
std::string encodeDspFrames(const std::vector<std::int16_t>& samples,
                            const std::array<std::int16_t, 16>& coefficients);

// The 96-byte big-endian header of a ".dsp" file for those frames.
std::string dspHeader(std::uint32_t samples, std::uint32_t sampleRate,
                      const std::array<std::int16_t, 16>& coefficients,
                      std::uint8_t firstPredictorScale);

// A whole ".dsp" file of the samples.
void writeDsp(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
              int sampleRate, const std::array<std::int16_t, 16>& coefficients);
void writeDsp(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
              int sampleRate, double frequency);

}  // namespace varnel::test
