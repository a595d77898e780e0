/*
 * Reads the big-endian 96-byte DSP header into a Header, judges it against the file size, and
 * decodes 8-byte frames into 14 signed 16-bit samples each. parseHeader checks nothing, so its
 * result goes through headerProblem before its counts or rate are trusted. decodeFrame is then
 * called once per frame in file order. Its two history values are passed by reference and carried
 * from call to call, so each frame predicts from the last two samples of the frame before.
 */
#include "media/decode/DspAdpcm.h"

#include <algorithm>

namespace varnel::media::dsp {

namespace {

// Most significant byte first; p must point at four readable bytes.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Sample rates in Hz outside this range make headerProblem refuse the header.
constexpr std::uint32_t kMinRate = 1000;
constexpr std::uint32_t kMaxRate = 192000;

}  // namespace

Header parseHeader(const std::array<std::uint8_t, kHeaderBytes>& bytes) {
    const std::uint8_t* p = bytes.data();
    Header header;
    header.sampleCount = be32(p + 0x00);
    header.nibbleCount = be32(p + 0x04);
    header.sampleRate = be32(p + 0x08);
    header.loopFlag = be16(p + 0x0C);
    header.format = be16(p + 0x0E);
    header.loopStart = be32(p + 0x10);
    header.loopEnd = be32(p + 0x14);
    header.currentAddress = be32(p + 0x18);
    // Sixteen coefficients (eight pairs of two) take 32 bytes from 0x1C through 0x3B, just before
    // gain at 0x3C.
    for (std::size_t i = 0; i < header.coefficients.size(); ++i) {
        header.coefficients[i] = static_cast<std::int16_t>(be16(p + 0x1C + 2 * i));
    }
    header.gain = be16(p + 0x3C);
    header.predictorScale = be16(p + 0x3E);
    header.history1 = static_cast<std::int16_t>(be16(p + 0x40));
    header.history2 = static_cast<std::int16_t>(be16(p + 0x42));
    header.loopPredictorScale = be16(p + 0x44);
    header.loopHistory1 = static_cast<std::int16_t>(be16(p + 0x46));
    header.loopHistory2 = static_cast<std::int16_t>(be16(p + 0x48));
    return header;
}

std::int64_t bytesFor(std::int64_t samples) {
    // Rounds up to whole frames: 15 samples give (15 + 13) / 14 = 2 frames, so 16 bytes; 0 samples
    // give 0 bytes.
    return (samples + kFrameSamples - 1) / kFrameSamples * kFrameBytes;
}

std::string headerProblem(const Header& header, std::int64_t fileSize) {
    // Checks run in this order and the first failure is returned, so the size check comes before
    // any message that would describe fields that were never read.
    if (fileSize < kHeaderBytes) {
        return "the file is shorter than a DSP header";
    }
    if (header.format != 0) {
        return "not a DSP ADPCM header (format " + std::to_string(header.format) + ")";
    }
    if (header.sampleRate < kMinRate || header.sampleRate > kMaxRate) {
        return "impossible sample rate " + std::to_string(header.sampleRate) + " Hz";
    }
    // With every coefficient zero, the prediction adds nothing from the history.
    if (std::all_of(header.coefficients.begin(), header.coefficients.end(),
                    [](std::int16_t c) { return c == 0; })) {
        return "the header has no ADPCM coefficients";
    }
    // Each frame's two header nibbles count among the nibbles.
    const std::int64_t samples = header.sampleCount;
    // Full frames count 16 nibbles (2 header plus 14 samples), and a partial last frame counts 2
    // plus its samples. For example, 20 samples give 16 + (6 + 2) = 24 nibbles.
    const std::int64_t nibbles =
        samples / kFrameSamples * 16 + (samples % kFrameSamples ? samples % kFrameSamples + 2 : 0);
    if (header.nibbleCount < nibbles) {
        return "the header's nibble count does not hold its " + std::to_string(samples) +
               " samples";
    }
    // The arithmetic is done in 64 bits, so a sampleCount near the uint32 limit cannot overflow
    // here.
    if (kHeaderBytes + bytesFor(samples) > fileSize) {
        return "the header promises " + std::to_string(samples) +
               " samples, more than the file holds";
    }
    return {};
}

bool decodeFrame(const std::uint8_t* frame, const std::array<std::int16_t, 16>& coefficients,
                 int& history1, int& history2, std::array<std::int16_t, kFrameSamples>& out) {
    // Sixteen coefficients form pairs 0 to 7, so a high nibble of 8 to 15 names no pair.
    const int pair = frame[0] >> 4;
    if (pair > 7) {
        return false;
    }
    const std::int64_t coefficient1 = coefficients[static_cast<std::size_t>(2 * pair)];
    const std::int64_t coefficient2 = coefficients[static_cast<std::size_t>(2 * pair + 1)];
    // The low nibble is a shift of 0 to 15, so scale runs from 1 to 32768.
    const int scale = 1 << (frame[0] & 0x0F);
    for (int i = 0; i < kFrameSamples; ++i) {
        const std::uint8_t byte = frame[1 + i / 2];
        // Even i takes the high nibble; values 8 to 15 become -8 to -1. For example, byte 0x9F
        // gives 9 → -7, then 15 → -1.
        int nibble = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
        nibble = nibble >= 8 ? nibble - 16 : nibble;
        // Coefficients are 5.11 fixed point; 1024 rounds the shift.
        const std::int64_t predicted = (std::int64_t{nibble} * scale << 11) + 1024 +
                                       coefficient1 * history1 + coefficient2 * history2;
        // The clamped value, not the raw prediction, becomes the history for the next sample.
        const int sample =
            static_cast<int>(std::clamp<std::int64_t>(predicted >> 11, -32768, 32767));
        history2 = history1;
        history1 = sample;
        out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(sample);
    }
    return true;
}

}  // namespace varnel::media::dsp
