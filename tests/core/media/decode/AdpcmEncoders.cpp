/*
 * Makes test tones and encodes them with small search encoders into Dialogic OKI ADPCM bytes and
 * into DSP ADPCM frames, with a header to make a whole ".dsp" file. Each encoder tries every code
 * it could emit, rebuilds the sample exactly as a decoder would, and keeps the code that comes
 * closest. It then carries the rebuilt value forward, never the target, so the encoder's state
 * matches a decoder's. writeDsp must encode the frames before it builds the header, because the
 * header repeats the first frame's header byte.
 */
#include "AdpcmEncoders.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "media/decode/OkiAdpcm.h"

namespace varnel::test {

std::vector<std::int16_t> sineTone(int sampleRate, double frequency, std::int64_t samples) {
    std::vector<std::int16_t> tone(static_cast<std::size_t>(samples));
    for (std::int64_t i = 0; i < samples; ++i) {
        // Sample i is round(16383 * sin(2π · frequency · i / sampleRate)), so at 32 kHz and 440 Hz
        // sample 0 is 0 and the peaks are ±16383.
        tone[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
            std::lround(16383.0 * std::sin(2 * M_PI * frequency * i / sampleRate)));
    }
    return tone;
}

std::string encodeOki(const std::vector<std::int16_t>& samples) {
    // The encoder runs the decoder on each choice and keeps the nearest, so
    // both sides stay in step.
    media::OkiAdpcm state;
    // The bytes start zeroed so each nibble can be ORed in; 9999 samples need 5000 bytes.
    std::string bytes((samples.size() + 1) / 2, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The arithmetic shift keeps the sign, so 16383 becomes 1023 and -16383 becomes -1024, in
        // the scale that decode() is compared against.
        const int target = samples[i] >> 4;
        int best = 0;
        int bestError = std::numeric_limits<int>::max();
        for (int nibble = 0; nibble < 16; ++nibble) {
            // Each trial decodes on a copy, so only the winning nibble, decoded at the end of the
            // loop, advances the real state.
            media::OkiAdpcm trial = state;
            const int error = std::abs(trial.decode(nibble) - target);
            if (error < bestError) {
                best = nibble;
                bestError = error;
            }
        }
        state.decode(best);
        // Even samples fill the high nibble and odd ones the low: best 5 then best 3 give the byte
        // 0x53.
        bytes[i / 2] = static_cast<char>(bytes[i / 2] | (i % 2 == 0 ? best << 4 : best));
    }
    return bytes;
}

std::array<std::int16_t, 16> dspCoefficients(int sampleRate, double frequency) {
    // A sine obeys s[n] = 2cos(ω)·s[n-1] - s[n-2], so the pair (2cos ω, -1) in 5.11 fixed point
    // predicts it; at 440 Hz and 32 kHz the first value is about 4081.
    const auto resonance = static_cast<std::int16_t>(
        std::lround(2048 * 2 * std::cos(2 * M_PI * frequency / sampleRate)));
    return {0,    0,    2048, 0,     4096, -2048, 3584,      -1536,
            1024, 1024, 3072, -1024, 1536, 0,     resonance, -2048};
}

std::array<std::int16_t, 16> dspWholeCoefficients() {
    return {0, 0, 2048, 0, 4096, -2048, 2048, -2048, 0, 2048, -2048, 0, 6144, -4096, 4096, -4096};
}

namespace {

// A candidate encoding of one 14-sample frame. The error starts at the largest double, so any real
// trial beats an empty choice.
struct FrameChoice {
    std::array<int, 14> nibbles{};
    std::array<int, 14> decoded{};
    double error = std::numeric_limits<double>::max();
};

FrameChoice tryFrame(const std::int16_t* samples, int pair, int exponent,
                     const std::array<std::int16_t, 16>& coefficients, int history1, int history2) {
    // Pair p uses coefficients 2p and 2p+1.
    const std::int64_t c1 = coefficients[static_cast<std::size_t>(2 * pair)];
    const std::int64_t c2 = coefficients[static_cast<std::size_t>(2 * pair + 1)];
    const int scale = 1 << exponent;
    FrameChoice choice;
    choice.error = 0;
    for (int i = 0; i < 14; ++i) {
        const std::int64_t prediction = c1 * history1 + c2 * history2;
        // Inverts the reconstruction below, value = (nibble·scale << 11) + 1024 + prediction,
        // shifted back by 11. The 1024 is one half in 5.11.
        const double wanted = (samples[i] * 2048.0 - prediction - 1024) / (2048.0 * scale);
        // A nibble holds a signed 4-bit code, so the ideal value is clamped to -8..7.
        const int nibble = std::clamp(static_cast<int>(std::lround(wanted)), -8, 7);
        const std::int64_t value = ((std::int64_t{nibble} * scale) << 11) + 1024 + prediction;
        const int sample = static_cast<int>(std::clamp<std::int64_t>(value >> 11, -32768, 32767));
        // Stores the two's-complement nibble: -3 becomes 13.
        choice.nibbles[static_cast<std::size_t>(i)] = nibble & 0x0F;
        choice.decoded[static_cast<std::size_t>(i)] = sample;
        choice.error += std::pow(sample - samples[i], 2);
        // History takes the rebuilt sample, as a decoder's would, not the original.
        history2 = history1;
        history1 = sample;
    }
    return choice;
}

}  // namespace

std::string encodeDspFrames(const std::vector<std::int16_t>& samples,
                            const std::array<std::int16_t, 16>& coefficients) {
    std::vector<std::int16_t> padded = samples;
    // Zero-padding to a multiple of 14 turns 10007 samples into 10010, which is 715 frames.
    padded.resize((samples.size() + 13) / 14 * 14, 0);
    std::string frames;
    int history1 = 0;
    int history2 = 0;
    for (std::size_t start = 0; start < padded.size(); start += 14) {
        FrameChoice best;
        int bestHeader = 0;
        for (int pair = 0; pair < 8; ++pair) {
            // Exponents 0..12 give scales 1..4096, so each frame tries 8 × 13 = 104 encodings. The
            // strict comparison keeps the first of equally good ones.
            for (int exponent = 0; exponent <= 12; ++exponent) {
                FrameChoice choice =
                    tryFrame(&padded[start], pair, exponent, coefficients, history1, history2);
                if (choice.error < best.error) {
                    best = choice;
                    // The pair goes in the high nibble and the exponent in the low one: pair 7
                    // with exponent 3 gives 0x73.
                    bestHeader = pair << 4 | exponent;
                }
            }
        }
        // Each frame is one header byte plus seven bytes of 14 nibbles, 8 bytes in all.
        frames.push_back(static_cast<char>(bestHeader));
        for (int i = 0; i < 14; i += 2) {
            frames.push_back(static_cast<char>(best.nibbles[static_cast<std::size_t>(i)] << 4 |
                                               best.nibbles[static_cast<std::size_t>(i + 1)]));
        }
        // The next frame predicts from this frame's last two rebuilt samples.
        history1 = best.decoded[13];
        history2 = best.decoded[12];
    }
    return frames;
}

namespace {

// Writes the most significant byte first: 0x1234 over 2 bytes gives 0x12 then 0x34.
void putBe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

std::string dspHeader(std::uint32_t samples, std::uint32_t sampleRate,
                      const std::array<std::int16_t, 16>& coefficients,
                      std::uint8_t firstPredictorScale) {
    // A full frame counts 16 nibbles (14 samples plus the 2 of its header byte), and a partial one
    // counts its samples plus 2. For 10007 samples that is 714·16 + 11 + 2 = 11437, and for 1400
    // it is 1600.
    const std::uint32_t nibbles = samples / 14 * 16 + (samples % 14 ? samples % 14 + 2 : 0);
    std::string header;
    putBe(header, samples, 4);
    putBe(header, nibbles, 4);
    putBe(header, sampleRate, 4);
    putBe(header, 0, 2);            // no loop
    putBe(header, 0, 2);            // ADPCM
    putBe(header, 2, 4);            // loop start
    putBe(header, nibbles - 1, 4);  // loop end
    putBe(header, 2, 4);            // current address: past the first frame's header
    for (const std::int16_t c : coefficients) {
        putBe(header, static_cast<std::uint16_t>(c), 2);
    }
    putBe(header, 0, 2);  // gain
    putBe(header, firstPredictorScale, 2);
    putBe(header, 0, 2);  // history
    putBe(header, 0, 2);
    putBe(header, firstPredictorScale, 2);  // loop context
    putBe(header, 0, 2);
    putBe(header, 0, 2);
    // The fields end at byte 74, and zeros fill the rest to 96. The coefficients lie at bytes
    // 0x1C..0x3B.
    header.resize(96, '\0');
    return header;
}

void writeDsp(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
              int sampleRate, double frequency) {
    // This overload adds the pair that fits the tone's frequency.
    writeDsp(file, samples, sampleRate, dspCoefficients(sampleRate, frequency));
}

void writeDsp(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
              int sampleRate, const std::array<std::int16_t, 16>& coefficients) {
    const std::string frames = encodeDspFrames(samples, coefficients);
    // The first frame's header byte becomes the header's initial predictor and scale; no samples
    // give 0.
    const auto first = static_cast<std::uint8_t>(frames.empty() ? 0 : frames[0]);
    writeFile(file, dspHeader(static_cast<std::uint32_t>(samples.size()),
                              static_cast<std::uint32_t>(sampleRate), coefficients, first) +
                        frames);
}

}  // namespace varnel::test
