/*
 * Checks decoded sample values, not just lengths. PCM WAV and headerless raw files must decode to
 * their exact samples. VOX and DSP ADPCM files must match what FFmpeg's own decoders produce from
 * the same bytes, and must stay close to the tone they encode. Each test writes a file into a
 * TempDir, opens it through openAudioDecoder and drains it with readAll, so reading block by block
 * is exercised as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "AdpcmEncoders.h"
#include "CodecJudge.h"
#include "ReadAll.h"
#include "TestSupport.h"
#include "media/AudioDecoder.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// Decodes the whole file through readAll, `block` frames per read; the ADPCM tests pass 333
// instead of 777.
std::vector<float> decodeFile(const fs::path& file, std::int64_t block = 777) {
    auto decoder = media::openAudioDecoder(file);
    return readAll(*decoder, block);
}

// The sample values of the PCM WAV files writeToneWav makes, scaled to [-1, 1).
std::vector<double> wavSamples(const fs::path& file, int bits) {
    // Samples are taken from byte 44 on, so this fits only files whose header is exactly 44 bytes;
    // the loop bound drops a trailing partial sample.
    const std::string bytes = readFile(file);
    std::vector<double> samples;
    const std::size_t width = static_cast<std::size_t>(bits / 8);
    for (std::size_t at = 44; at + width <= bytes.size(); at += width) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
        if (bits == 8) {
            // 8-bit WAV is unsigned with 128 as zero: byte 0 gives -1.0 and byte 255 gives 127/128
            // = 0.9921875.
            samples.push_back((p[0] - 128) / 128.0);
        } else if (bits == 16) {
            samples.push_back(static_cast<std::int16_t>(p[0] | p[1] << 8) / 32768.0);
        } else {
            // Any width other than 8 or 16 is read as 32-bit. p[3] is widened to uint32_t first,
            // so shifting a byte of 128 or more left by 24 stays in unsigned arithmetic.
            const std::uint32_t u = p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
            samples.push_back(static_cast<std::int32_t>(u) / 2147483648.0);
        }
    }
    return samples;
}

// Signal to noise ratio of a decoded signal against the 16-bit source, in dB.
double snr(const std::vector<float>& decoded, const std::vector<std::int16_t>& source) {
    double signal = 0;
    double noise = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        // `decoded` must hold at least as many samples as `source`; only its first source.size()
        // samples are compared.
        const double want = source[i] / 32768.0;
        signal += want * want;
        noise += std::pow(decoded[i] - want, 2);
    }
    // Noise is floored at 1e-20, so an exact match gives a large finite ratio instead of a
    // division by zero.
    return 10 * std::log10(signal / std::max(noise, 1e-20));
}

}  // namespace

TEST(DecodedValues, WavSamplesAreTheFilesSamples) {
    TempDir dir;
    for (const int bits : {8, 16, 32}) {
        SCOPED_TRACE(bits);
        const fs::path file = dir / ("tone" + std::to_string(bits) + ".wav");
        writeToneWav(file, 44100, 2, 0.5, bits);
        const std::vector<double> want = wavSamples(file, bits);
        const std::vector<float> got = decodeFile(file);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            // 1e-7 absorbs the float rounding of the decoded value: a float keeps 24 significant
            // bits, so a 32-bit sample near full scale can be off by about 6e-8.
            ASSERT_NEAR(got[i], want[i], 1e-7) << "sample " << i;
        }
    }
}

TEST(DecodedValues, RawIsLittleEndianStereoAt44100) {
    TempDir dir;
    const fs::path file = dir / "tone.raw";
    const auto left = sineTone(44100, 440, 3001);
    const auto right = sineTone(44100, 1000, 3001);
    std::string bytes;
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (const std::int16_t s : {left[i], right[i]}) {
            // Each frame is written as left then right, low byte first, so the file is 16-bit
            // little-endian interleaved stereo with no header.
            bytes.push_back(static_cast<char>(s & 0xFF));
            bytes.push_back(static_cast<char>((s >> 8) & 0xFF));
        }
    }
    writeFile(file, bytes);
    const std::vector<float> got = decodeFile(file);
    ASSERT_EQ(got.size(), 2 * left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Exact equality needs the decoder to divide by exactly 32768, so that multiplying back
        // restores the original integer.
        ASSERT_EQ(got[2 * i] * 32768, left[i]) << "left " << i;
        ASSERT_EQ(got[2 * i + 1] * 32768, right[i]) << "right " << i;
    }
}

TEST(DecodedValues, VoxIsWhatFfmpegsOkiDecoderReadsAndNearTheTone) {
    TempDir dir;
    const fs::path file = dir / "tone.vox";
    const auto tone = sineTone(8000, 440, 8000);
    const std::string bytes = encodeOki(tone);
    writeFile(file, bytes);

    const std::vector<float> got = decodeFile(file, 333);
    const std::vector<std::int16_t> judge =
        decodeWithCodec(AV_CODEC_ID_ADPCM_IMA_OKI, 8000, "", bytes, 1000);
    ASSERT_EQ(got.size(), judge.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i] * 32768, judge[i]) << "sample " << i;
    }
    // The codec is lossy, so closeness to the source tone only has to exceed 20 dB.
    EXPECT_GT(snr(got, tone), 20);
}

TEST(DecodedValues, DspIsNearTheTone) {
    TempDir dir;
    const fs::path file = dir / "tone.dsp";
    const auto tone = sineTone(32000, 440, 32000);
    writeDsp(file, tone, 32000, 440);
    const std::vector<float> got = decodeFile(file, 333);
    // The decoder must return exactly as many samples as the tone had, with none of the last
    // frame's padding.
    ASSERT_EQ(got.size(), tone.size());
    EXPECT_GT(snr(got, tone), 30);
}

TEST(DecodedValues, DspIsWhatFfmpegsThpDecoderReads) {
    // FFmpeg reads DSP frames as THP audio when given the coefficients. It
    // rounds each prediction down where the format rounds to nearest; with
    // whole-number coefficients no prediction needs rounding and both agree.
    TempDir dir;
    const fs::path file = dir / "tone.dsp";
    writeDsp(file, sineTone(32000, 440, 7001), 32000, dspWholeCoefficients());
    const std::vector<float> got = decodeFile(file, 333);

    const std::string content = readFile(file);
    const std::vector<std::int16_t> judge = decodeWithCodec(
        AV_CODEC_ID_ADPCM_THP, 32000, content.substr(0x1C, 32), content.substr(96), 8 * 100);
    ASSERT_EQ(got.size(), 7001u);
    // FFmpeg may return samples past the 7001 the file holds, so only the first 7001 are compared.
    ASSERT_GE(judge.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i] * 32768, judge[i]) << "sample " << i;
    }
}
