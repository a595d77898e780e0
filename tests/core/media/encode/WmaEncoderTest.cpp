/*
 * Checks the WMA profile table and each profile's output. The table's rate and channels must match
 * kNamed, and a bitrate differing from its name must carry a note. Each of the 47 profiles is
 * encoded for one second and read back by ffprobe. One profile's decoded audio is checked for loss
 * and shift. Numbers outside the table must throw SettingsError.
 */
#include <gtest/gtest.h>

#include "EncodeTestSupport.h"
#include "base/Error.h"
#include "media/WmaProfiles.h"

namespace varnel::test {
namespace {

// The profiles as their names give them: rate, channels and kbit/s, 0 kbit/s
// for the VBR quality and lossless ones.
struct Named {
    int rate;
    int channels;
    int kbps;
};
// Zero-based: kNamed[i] describes profile i + 1.
const Named kNamed[47] = {
    {48000, 2, 192}, {48000, 2, 160}, {48000, 2, 128}, {48000, 2, 96},  {48000, 2, 64},
    {44100, 2, 320}, {44100, 2, 256}, {44100, 2, 192}, {44100, 2, 160}, {44100, 2, 128},
    {44100, 2, 96},  {44100, 2, 80},  {44100, 2, 64},  {44100, 2, 48},  {44100, 2, 32},
    {44100, 1, 48},  {44100, 1, 32},  {44100, 1, 20},  {32000, 2, 48},  {32000, 2, 40},
    {32000, 2, 32},  {32000, 1, 20},  {32000, 2, 32},  {32000, 2, 22},  {22050, 2, 20},
    {22050, 1, 20},  {22050, 1, 16},  {16000, 2, 20},  {16000, 2, 16},  {16000, 1, 16},
    {16000, 1, 12},  {16000, 1, 10},  {11025, 1, 10},  {11025, 1, 8},   {8000, 2, 12},
    {8000, 1, 8},    {8000, 1, 6},    {8000, 1, 5},    {48000, 2, 0},   {48000, 2, 0},
    {44100, 2, 0},   {44100, 2, 0},   {44100, 2, 0},   {44100, 2, 0},   {44100, 2, 0},
    {44100, 2, 0},   {44100, 2, 0},
};

TEST(WmaProfiles, DepartFromTheirNameOnlyWithANote) {
    const auto profiles = media::wmaProfiles();
    ASSERT_EQ(profiles.size(), 47u);
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const media::WmaProfile& p = profiles[i];
        EXPECT_EQ(p.sampleRate, kNamed[i].rate) << "profile " << i + 1;
        EXPECT_EQ(p.channels, kNamed[i].channels) << "profile " << i + 1;
        // A note must exist exactly when the bitrate differs from the name. A 0 kbit/s row
        // therefore needs a note unless its bitrate is also 0.
        const bool asNamed = p.bitrate == kNamed[i].kbps;
        EXPECT_EQ(std::string(p.note).empty(), asNamed) << "profile " << i + 1;
    }
}

class WmaProfile : public testing::TestWithParam<int> {};

// Every profile gives an ASF file that ffprobe opens with its rate, channels
// and bit rate. Its duration counts the frame that primes the decoder too.
TEST_P(WmaProfile, GivesAPlayableFile) {
    const int number = GetParam();
    // Profile numbers are one-based, the same as WmaFormat's.
    const media::WmaProfile& p = media::wmaProfile(number);
    TempDir dir;
    const auto file = dir / "out.wma";
    encodeFile(media::WmaFormat{number}, file, 1.0);
    EXPECT_EQ(readFile(file).substr(0, 4), "\x30\x26\xB2\x75");  // the ASF header object
    const auto fields = probe(file);
    // ASSERT, so none of the field lookups below runs on an error result.
    ASSERT_EQ(fields.count("error"), 0u) << fields.at("error");
    EXPECT_EQ(fields.at("codec_name"), "wmav2");
    EXPECT_EQ(field(fields, "sample_rate"), p.sampleRate);
    EXPECT_EQ(field(fields, "channels"), p.channels);
    EXPECT_EQ(field(fields, "bit_rate"), p.bitrate * 1000);
    // 2048 / 44100 ≈ 0.046 s, so at 44100 Hz the duration must lie between 1.0 and about 1.093 s.
    const double frame = 2048.0 / p.sampleRate;  // the longest wmav2 frame
    EXPECT_GE(field(fields, "format_duration"), 1.0);
    EXPECT_LE(field(fields, "format_duration"), 1.0 + 2 * frame);
}

// The range is half-open, 1 to 47, matching the table's size.
INSTANTIATE_TEST_SUITE_P(All, WmaProfile, testing::Range(1, 48));

// The decoded audio holds the whole signal, in its place: nothing lost at
// either end, no shift.
TEST(WmaEncoder, DecodesTheWholeSignalInPlace) {
    TempDir dir;
    const auto file = dir / "onset.wma";
    // Profile 10 is kNamed[9]: 44100 Hz stereo at 128 kbit/s.
    auto encoder = media::makeAudioEncoder(media::WmaFormat{10}, 44100, 2, file, file);
    // 123 extra frames keep the length off any frame boundary.
    constexpr int kFrames = 3 * 44100 + 123;
    constexpr int kOnset = 10000;
    std::vector<float> signal(2 * kFrames, 0.0f);
    // Silence up to kOnset, then a half-scale sine, the same on both channels.
    for (int i = kOnset; i < kFrames; ++i) {
        signal[2 * i] = signal[2 * i + 1] = 0.5f * static_cast<float>(std::sin(i * 0.1));
    }
    encoder->write(signal.data(), kFrames);
    encoder->finish();

    const std::vector<std::int16_t> decoded = decodeWithFfmpeg(file);
    const int decodedFrames = static_cast<int>(decoded.size() / 2);
    EXPECT_GE(decodedFrames, kFrames);
    // At most 2048 frames may be added at the end.
    EXPECT_LT(decodedFrames, kFrames + 2048);
    int firstLoud = 0;
    // Finds the first frame whose left sample reaches the threshold.
    while (firstLoud < decodedFrames && std::abs(decoded[2 * firstLoud]) < 3000) {
        ++firstLoud;
    }
    // Within 3 frames of kOnset, so the start is not shifted.
    EXPECT_NEAR(firstLoud, kOnset, 3);
    int lastLoud = decodedFrames - 1;
    while (lastLoud > 0 && std::abs(decoded[2 * lastLoud]) < 3000) {
        --lastLoud;
    }
    // The loud tail reaches the last input frames, so nothing is cut off the end.
    EXPECT_GE(lastLoud, kFrames - 3);
}

TEST(WmaEncoder, RefusesAProfileThatDoesNotExist) {
    TempDir dir;
    // 0 and 48 lie just outside 1..47, and -1 is negative.
    for (int number : {0, 48, -1}) {
        EXPECT_THROW(
            media::makeAudioEncoder(media::WmaFormat{number}, 44100, 2, dir / "x.wma", "x.wma"),
            SettingsError);
    }
}

}  // namespace
}  // namespace varnel::test
