#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "EncodeTestSupport.h"
#include "base/Error.h"

namespace varnel::test {
namespace {

struct WavCase {
    int rate;
    int channels;
    int bits;
    std::int64_t frames;
    const char* codec;
};

void PrintTo(const WavCase& c, std::ostream* os) {
    *os << c.rate << "Hz_" << c.channels << "ch_" << c.bits << "bit";
}

class WavEncoding : public testing::TestWithParam<WavCase> {};

// ffprobe reads the format back, the sizes in the header match the file, and
// ffmpeg decodes the samples we wrote (within the sample size's rounding).
TEST_P(WavEncoding, WritesReadablePcm) {
    const WavCase c = GetParam();
    TempDir dir;
    const auto file = dir / "out.wav";
    auto encoder =
        media::makeAudioEncoder(media::WavFormat{c.rate, c.channels, c.bits}, 44100, 2, file, file);
    const std::vector<float> signal = testSignal(c.rate, c.channels, c.frames);
    encoder->write(signal.data(), c.frames / 2);
    encoder->write(signal.data() + c.frames / 2 * c.channels, c.frames - c.frames / 2);
    encoder->finish();

    const auto fields = probe(file);
    EXPECT_EQ(fields.at("codec_name"), c.codec);
    EXPECT_EQ(field(fields, "sample_rate"), c.rate);
    EXPECT_EQ(field(fields, "channels"), c.channels);
    EXPECT_NEAR(field(fields, "duration"), static_cast<double>(c.frames) / c.rate, 1e-3);

    const std::string bytes = readFile(file);
    const std::size_t dataSize = static_cast<std::size_t>(c.frames) * c.channels * (c.bits / 8);
    EXPECT_EQ(bytes.size(), 44 + dataSize + dataSize % 2);  // odd data is padded
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(le32(bytes, 40), dataSize);

    const std::vector<std::int16_t> decoded = decodeWithFfmpeg(file);
    ASSERT_EQ(decoded.size(), signal.size());
    const double tolerance = c.bits == 8 ? 1.0 / 100 : 1.0 / 16000;
    for (std::size_t i = 0; i < signal.size(); i += 97) {
        ASSERT_NEAR(decoded[i] / 32768.0, signal[i], tolerance) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WavEncoding,
                         testing::Values(WavCase{44100, 2, 16, 44100, "pcm_s16le"},
                                         WavCase{48000, 2, 32, 24000, "pcm_s32le"},
                                         WavCase{8000, 1, 8, 8001, "pcm_u8"},
                                         WavCase{22050, 2, 8, 5000, "pcm_u8"},
                                         WavCase{11025, 1, 16, 3001, "pcm_s16le"},
                                         WavCase{96000, 1, 32, 9600, "pcm_s32le"}));

// Full scale is 2^(bits-1) as the decoders divide by: -1.0 is the lowest
// integer, +1.0 and beyond clip to the highest, and NaN is silence.
TEST(WavEncoder, ClipsSamplesBeyondFullScale) {
    TempDir dir;
    const auto file = dir / "loud.wav";
    auto encoder = media::makeAudioEncoder(media::WavFormat{8000, 1, 16}, 8000, 1, file, file);
    const float loud[] = {1.5f, -2.0f, 1.0f, -1.0f, -0.5f, std::nanf("")};
    encoder->write(loud, 6);
    encoder->finish();
    const std::vector<std::int16_t> decoded = decodeWithFfmpeg(file);
    EXPECT_EQ(decoded, (std::vector<std::int16_t>{32767, -32768, 32767, -32768, -16384, 0}));
}

TEST(WavEncoder, EmptyOutputIsAValidFile) {
    TempDir dir;
    const auto file = dir / "empty.wav";
    auto encoder = media::makeAudioEncoder(media::WavFormat{}, 44100, 2, file, file);
    encoder->finish();
    const std::string bytes = readFile(file);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(le32(bytes, 4), 36u);
    EXPECT_EQ(le32(bytes, 40), 0u);
}

TEST(WavEncoder, RefusesFormatsItCannotWrite) {
    TempDir dir;
    const auto file = dir / "out.wav";
    for (const media::WavFormat format :
         {media::WavFormat{44100, 2, 24}, media::WavFormat{44100, 3, 16},
          media::WavFormat{0, 2, 16}}) {
        try {
            media::makeAudioEncoder(format, 44100, 2, file, "/music/out.wav");
            ADD_FAILURE() << "no error for " << format.sampleRate << " Hz, " << format.channels
                          << " channels, " << format.bitsPerSample << " bits";
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find("/music/out.wav"), std::string::npos) << e.what();
        }
    }
}

// A WAV file's sizes are 32-bit: audio that would not fit is refused rather
// than written with a wrong header. The check comes before any sample is
// read, so a huge frame count shows it without writing 4 GB.
TEST(WavEncoder, RefusesDataBeyondWhatRiffSizesHold) {
    TempDir dir;
    const auto file = dir / "long.wav";
    auto encoder = media::makeAudioEncoder(media::WavFormat{48000, 2, 32}, 48000, 2, file, file);
    const float samples[2] = {};
    const std::int64_t tooMany = (std::int64_t{1} << 32) / 8;
    try {
        encoder->write(samples, tooMany);
        FAIL() << "no error";
    } catch (const MediaError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("4 GB"), std::string::npos) << e.what();
    }
    // What was written before stays a valid file.
    encoder->write(samples, 1);
    encoder->finish();
    EXPECT_EQ(le32(readFile(file), 40), 8u);
}

}  // namespace
}  // namespace varnel::test
