/*
 * Checks the FFmpeg-based FLAC, Opus and AAC encoders from the outside. Each Case is encoded
 * through makeAudioEncoder and encodeSignal, then ffprobe fields and an ffmpeg decode confirm its
 * codec, rate, channels and length. Further tests check FLAC's sample width, AAC's bit rate, the
 * refusal of out-of-range settings and channel counts, and the floatToInteger, rateFor and bitsFor
 * helpers.
 */
#include <gtest/gtest.h>

#include "EncodeTestSupport.h"
#include "base/Error.h"
#include "media/encode/AacEncoder.h"
#include "media/encode/FlacEncoder.h"
#include "media/encode/LibavAudioOutput.h"

namespace varnel::test {
namespace {

struct Case {
    const char* name;
    media::OutputFormat format;
    int inputRate;
    int inputChannels;
    // Bits of the source; 0 means a float source, as in FlacFromFloat.
    int inputBits;
    const char* codec;
    int rate;   // of the file
    int frame;  // the codec's frame, in samples at the file's rate
};

// GoogleTest uses this overload to print a Case by its name in failure messages instead of as a
// byte dump.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class LibavEncoding : public testing::TestWithParam<Case> {};

// Decoded by ffmpeg, each output holds as many frames as went in, give or
// take one codec frame: the encoder's delay and padding are written for the
// decoder to trim. Rate and channels are the ones promised.
TEST_P(LibavEncoding, DecodesToTheLengthRateAndChannelsWritten) {
    const Case& c = GetParam();
    TempDir dir;
    const auto file = dir / "out";
    auto encoder =
        media::makeAudioEncoder(c.format, c.inputRate, c.inputChannels, file, file, c.inputBits);
    // The encoder's rate is the file's: Opus takes 48000 Hz whatever the input, and AAC takes
    // 44100 Hz for the 44000 Hz input.
    ASSERT_EQ(encoder->sampleRate(), c.rate);
    ASSERT_EQ(encoder->channels(), c.inputChannels);
    // The signal is generated at the encoder's rate, so for OpusMonoCbr 2.3 s is 110400 frames at
    // 48000 Hz, not 18400 at 8000.
    const std::int64_t frames = encodeSignal(*encoder, 2.3);

    const auto fields = probe(file);
    // fields.at("error") is evaluated only when the assertion fails, which is when the key exists.
    ASSERT_EQ(fields.count("error"), 0u) << fields.at("error");
    EXPECT_EQ(fields.at("codec_name"), c.codec);
    EXPECT_EQ(field(fields, "sample_rate"), c.rate);
    EXPECT_EQ(field(fields, "channels"), c.inputChannels);
    // decodeWithFfmpeg returns interleaved samples, so dividing by the channel count gives frames.
    const auto decoded = static_cast<std::int64_t>(decodeWithFfmpeg(file).size()) / c.inputChannels;
    // The allowed gap is one codec frame: for AacStereo, 2.3 s is 101430 frames, and anything from
    // 100406 to 102454 decoded frames passes.
    EXPECT_LE(std::abs(decoded - frames), c.frame) << decoded << " decoded of " << frames;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LibavEncoding,
    testing::Values(Case{"Flac16", media::FlacFormat{5}, 44100, 2, 16, "flac", 44100, 4608},
                    Case{"Flac24Mono96k", media::FlacFormat{8}, 96000, 1, 24, "flac", 96000, 4608},
                    Case{"FlacFromFloat", media::FlacFormat{0}, 22050, 2, 0, "flac", 22050, 4608},
                    Case{"OpusStereo", media::OpusFormat{128, media::OpusMode::Vbr}, 44100, 2, 16,
                         "opus", 48000, 960},
                    Case{"OpusMonoCbr", media::OpusFormat{6, media::OpusMode::Cbr}, 8000, 1, 16,
                         "opus", 48000, 960},
                    Case{"OpusConstrained", media::OpusFormat{510, media::OpusMode::ConstrainedVbr},
                         48000, 2, 16, "opus", 48000, 960},
                    Case{"AacStereo", media::AacFormat{192}, 44100, 2, 16, "aac", 44100, 1024},
                    Case{"AacMono22k", media::AacFormat{32}, 22050, 1, 16, "aac", 22050, 1024},
                    Case{"AacOddRate", media::AacFormat{320}, 44000, 2, 16, "aac", 44100, 1024}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The sample width of a FLAC output follows its source's, and the constant
// bit rate of an AAC output is the one asked for.
TEST(LibavEncoders, FlacWidthAndAacBitRateAreAsAsked) {
    // Sources of 8 and 16 bits give 16-bit FLAC; 24 bits, 32 bits and float (0) give 24-bit FLAC
    // stored as s32.
    TempDir dir;
    const struct {
        int inputBits;
        const char* sampleFormat;
        const char* rawBits;
    } widths[] = {{8, "s16", "16"},
                  {16, "s16", "16"},
                  {24, "s32", "24"},
                  {32, "s32", "24"},
                  {0, "s32", "24"}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.inputBits);
        const auto file = dir / "out.flac";
        auto encoder =
            media::makeAudioEncoder(media::FlacFormat{}, 44100, 2, file, file, w.inputBits);
        encodeSignal(*encoder, 0.2);
        const CommandResult r =
            run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                 "stream=sample_fmt,bits_per_raw_sample", "-of", "default=nw=1", file.string()});
        EXPECT_EQ(r.out, std::string("sample_fmt=") + w.sampleFormat +
                             "\nbits_per_raw_sample=" + w.rawBits + "\n");
    }
    const auto m4a = dir / "out.m4a";
    encodeFile(media::AacFormat{96}, m4a, 10);
    // Ten seconds and a 10% tolerance: anything from 86400 to 105600 bit/s passes.
    EXPECT_NEAR(field(probe(m4a), "bit_rate"), 96000, 96000 * 0.1);
}

TEST(LibavEncoders, RefuseSettingsOutsideTheirScale) {
    TempDir dir;
    // Together with the cases accepted above, these bound the scales: FLAC 0 to 8, Opus 6 to 510,
    // AAC 32 to 320.
    const std::vector<media::OutputFormat> bad = {media::FlacFormat{9},
                                                  media::FlacFormat{-1},
                                                  media::OpusFormat{5, media::OpusMode::Vbr},
                                                  media::OpusFormat{511, media::OpusMode::Cbr},
                                                  media::AacFormat{31},
                                                  media::AacFormat{321}};
    for (const media::OutputFormat& format : bad) {
        try {
            media::makeAudioEncoder(format, 44100, 2, dir / "x", "/music/x");
            ADD_FAILURE() << "no error for format " << format.index();
        } catch (const SettingsError& e) {
            // The message names the target path, not the file being written.
            EXPECT_NE(std::string(e.what()).find("/music/x"), std::string::npos) << e.what();
        }
    }
    // Nine channels have no layout in any of the three.
    for (const media::OutputFormat& format :
         {media::OutputFormat{media::FlacFormat{}}, media::OutputFormat{media::OpusFormat{}},
          media::OutputFormat{media::AacFormat{}}}) {
        EXPECT_THROW(media::makeAudioEncoder(format, 44100, 9, dir / "x", "/music/x"),
                     SettingsError);
    }
}

TEST(LibavEncoders, FloatsBecomeTheIntegersTheyCameFrom) {
    for (const int bits : {8, 16, 24}) {
        // scale is 2^(bits-1), e.g. 128 for 8 bits, so valid integers run from -128 to 127.
        const double scale = std::ldexp(1.0, bits - 1);
        for (const std::int32_t value :
             {std::int32_t{0}, std::int32_t{1}, std::int32_t{-1},
              static_cast<std::int32_t>(scale - 1), static_cast<std::int32_t>(-scale)}) {
            // Each integer becomes a float by division by the scale and must come back exactly,
            // extremes included.
            const auto sample = static_cast<float>(value / scale);
            EXPECT_EQ(media::floatToInteger(sample, bits), value) << bits << " bits";
        }
        // Beyond full scale and NaN stay within the range.
        EXPECT_EQ(media::floatToInteger(1.5f, bits), static_cast<std::int32_t>(scale - 1));
        EXPECT_EQ(media::floatToInteger(-1.5f, bits), static_cast<std::int32_t>(-scale));
        // NaN maps to 0.
        EXPECT_EQ(media::floatToInteger(std::nanf(""), bits), 0);
    }
    EXPECT_EQ(media::AacEncoder::rateFor(44100), 44100);
    // rateFor moves 44000 to 44100 and caps 192000 at 96000.
    EXPECT_EQ(media::AacEncoder::rateFor(44000), 44100);
    EXPECT_EQ(media::AacEncoder::rateFor(192000), 96000);
    // Float sources (0 bits) get 24-bit FLAC, matching the width test above.
    EXPECT_EQ(media::FlacEncoder::bitsFor(0), 24);
}

}  // namespace
}  // namespace varnel::test
