/*
 * Encodes Vorbis files through encodeFile and checks each twice: ffprobe gives codec, rate,
 * channels and duration, and ogginfo's text gives stream validity and the three bitrate fields. An
 * OggFormat is written here as rate, channels, bitrate, then two limits, then quality. In
 * ManagedVbr, ogginfo shows the fourth value as lower and the fifth as upper. Formats that are
 * refused must throw SettingsError naming the target path.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "EncodeTestSupport.h"
#include "base/Error.h"

namespace varnel::test {
namespace {

// What ogginfo, an independent checker of Ogg streams, says of a file.
struct OggInfo {
    std::string text;
    // Builds label, optional colon, whitespace, then captures the rest of that line: "Nominal
    // bitrate: 128.000000 kb/s" yields "128.000000 kb/s". Only the first match counts, and a
    // missing label gives "". The label becomes regex text as it stands.
    std::string value(const std::string& label) const {
        std::smatch match;
        const std::regex pattern(label + R"(:?\s*([^\n]*))");
        return std::regex_search(text, match, pattern) ? match[1].str() : "";
    }
};

OggInfo oggInfo(const std::filesystem::path& file) {
    // Both streams are joined so a WARNING or ERROR on either is found.
    const CommandResult r = run({"ogginfo", file.string()});
    // EXPECT, not ASSERT, so the text still comes back for the checks that follow.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return {r.out + r.err};
}

struct OggCase {
    const char* name;
    media::OggFormat format;
    const char* nominal;  // as ogginfo shows them; nullptr where libvorbis chooses
    const char* upper;
    const char* lower;
};

void PrintTo(const OggCase& c, std::ostream* os) {
    *os << c.name;
}

class OggEncoding : public testing::TestWithParam<OggCase> {};

TEST_P(OggEncoding, WritesAValidStreamWithTheBitrateMode) {
    const OggCase& c = GetParam();
    TempDir dir;
    const auto file = dir / "out.ogg";
    encodeFile(c.format, file, 2.5);

    const auto fields = probe(file);
    EXPECT_EQ(fields.at("codec_name"), "vorbis");
    EXPECT_EQ(field(fields, "sample_rate"), c.format.sampleRate);
    EXPECT_EQ(field(fields, "channels"), c.format.channels);
    // Allows 2048 samples: about 0.046 s at 44100 Hz and 0.093 s at 22050 Hz.
    EXPECT_NEAR(field(fields, "duration"), 2.5, 2048.0 / c.format.sampleRate);

    const OggInfo info = oggInfo(file);
    EXPECT_EQ(info.text.find("WARNING"), std::string::npos) << info.text;
    EXPECT_EQ(info.text.find("ERROR"), std::string::npos) << info.text;
    EXPECT_NE(info.text.find("Logical stream 1 ended"), std::string::npos) << info.text;
    // In quality mode libvorbis picks the nominal rate, so only upper and lower are compared.
    if (c.nominal != nullptr) {
        EXPECT_EQ(info.value("Nominal bitrate"), c.nominal);
    }
    EXPECT_EQ(info.value("Upper bitrate"), c.upper);
    EXPECT_EQ(info.value("Lower bitrate"), c.lower);
}

// A bitrate with zero limits leaves upper and lower "not set"; ManagedVbr sets all three; a
// quality sets none of the limits.
INSTANTIATE_TEST_SUITE_P(
    Modes, OggEncoding,
    // A bit rate alone is a nominal rate that the packets are not held to.
    testing::Values(OggCase{"Bitrate128",
                            {44100, 2, 128, 0, 0, -1},
                            "128.000000 kb/s",
                            "not set",
                            "not set"},
                    OggCase{"Bitrate64Mono",
                            {22050, 1, 64, 0, 0, -1},
                            "64.000000 kb/s",
                            "not set",
                            "not set"},
                    OggCase{"ManagedVbr",
                            {48000, 2, 128, 64, 192, -1},
                            "128.000000 kb/s",
                            "192.000000 kb/s",
                            "64.000000 kb/s"},
                    OggCase{"Quality100", {44100, 2, 0, 0, 0, 100}, nullptr, "not set", "not set"},
                    OggCase{"Quality900", {44100, 2, 0, 0, 0, 900}, nullptr, "not set", "not set"}),
    [](const testing::TestParamInfo<OggCase>& info) { return std::string(info.param.name); });

// Quality mode leaves the nominal rate to libvorbis: a higher quality asks for more.
TEST(OggEncoder, HigherQualityGivesAHigherNominalBitrate) {
    TempDir dir;
    std::vector<double> nominal;
    for (int quality : {0, 300, 1000}) {
        const auto file = dir / ("q" + std::to_string(quality) + ".ogg");
        encodeFile(media::OggFormat{44100, 2, 0, 0, 0, quality}, file, 1);
        // ffprobe's bit_rate stands for the nominal rate here.
        nominal.push_back(field(probe(file), "bit_rate"));
    }
    // Even quality 0 must give a positive rate.
    EXPECT_GT(nominal[0], 0);
    EXPECT_LT(nominal[0], nominal[1]);
    EXPECT_LT(nominal[1], nominal[2]);
}

TEST(OggEncoder, EachFileGetsItsOwnSerialNumber) {
    TempDir dir;
    std::set<std::string> serials;
    for (int i = 0; i < 3; ++i) {
        const auto file = dir / ("s" + std::to_string(i) + ".ogg");
        encodeFile(media::OggFormat{}, file, 0.2);
        // Three distinct serials leave three entries in the set; any repeat would shrink it.
        serials.insert(oggInfo(file).value("serial"));
    }
    EXPECT_EQ(serials.size(), 3u);
}

TEST(OggEncoder, RefusesWhatLibvorbisCannotDoNamingTheTarget) {
    TempDir dir;
    // No bitrate with no quality; 8 kbit/s at 48000 Hz stereo; 320 kbit/s at 8000 Hz mono; zero
    // channels.
    for (const media::OggFormat& format :
         {media::OggFormat{44100, 2, 0, 0, 0, -1}, media::OggFormat{48000, 2, 8, 0, 0, -1},
          media::OggFormat{8000, 1, 320, 0, 0, -1}, media::OggFormat{44100, 0, 128, 0, 0, -1}}) {
        try {
            // The input is always 44100 Hz stereo, so the refusal can only come from the format.
            media::makeAudioEncoder(format, 44100, 2, dir / "x.ogg", "/music/x.ogg");
            ADD_FAILURE() << "taken: " << format.bitrate << " kbit/s";
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find("/music/x.ogg"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace varnel::test
