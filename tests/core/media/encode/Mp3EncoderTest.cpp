/*
 * Encodes short test signals to MP3 through makeAudioEncoder with lists of LameSetting, then
 * checks each file independently. ffprobe supplies the stream fields, ffmpeg supplies the decoded
 * length, the first 200 bytes give the info tag, and the raw frame-header bits give the channel
 * mode. encodeMp3 runs one encode and collects everything into an Encoded record before its
 * temporary folder goes away. Settings apply in list order, so a later one overrides an earlier
 * one, and the cases check this. Refused settings must throw SettingsError, and its text must name
 * the target path rather than the file actually written.
 */
#include <gtest/gtest.h>

#include "media/TAudioFile2.h"
#include "settings/EncoderSettings.h"
#include "settings/MemorySettingsStore.h"

#include "EncodeTestSupport.h"
#include "base/Error.h"
#include "media/TAudioFile2LameEnc.h"

namespace varnel::test {
namespace {

using Kind = LameSetting::Kind;

// The info frame LAME writes first: "Xing" for VBR, "Info" for CBR, or "".
std::string infoTag(const std::filesystem::path& file) {
    // Only the head is searched, so these letters appearing later in the audio data are not
    // counted; "Xing" is tried first.
    const std::string head = readFile(file).substr(0, 200);
    for (const char* tag : {"Xing", "Info"}) {
        if (head.find(tag) != std::string::npos) {
            return tag;
        }
    }
    // Neither tag near the start; the NoInfoFrame and CommandLineAbr cases expect this.
    return "";
}

// One encode's findings: ffprobe's fields, the info tag, the rate and channels the encoder settled
// on, and frames fed in against frames decoded back.
struct Encoded {
    std::map<std::string, std::string> fields;
    std::string tag;
    int rate = 0;
    int channels = 0;
    std::int64_t inputFrames = 0;
    std::int64_t decodedFrames = 0;
};

// ffprobe counts whole frames, LAME's fixed encoder delay of 1105 samples
// included; the info frame tells decoders to leave both delay and padding out.
double durationTolerance(int rate) {
    // At 44100 Hz this is 2257 / 44100 ≈ 0.051 s; at 8000 Hz it is ≈ 0.282 s, one frame plus the
    // delay.
    return (1152.0 + 1105.0) / rate;
}

Encoded encodeMp3(const LameSettings& settings, int inputRate = 44100, int inputChannels = 2,
                  double seconds = 3) {
    // The file lives in dir, which ends at return, so every read of it happens inside this
    // function.
    TempDir dir;
    const auto file = dir / "out.mp3";
    // The path goes in twice, as the file to write and as the target name errors must mention;
    // RefusesBadSettingsNamingTheTarget passes two different paths.
    auto encoder =
        media::makeAudioEncoder(media::Mp3Format{settings}, inputRate, inputChannels, file, file);
    Encoded result;
    // Read from the encoder, not the input, because settings may resample or downmix: PresetPhone
    // turns 44100 Hz stereo input into 8000 Hz mono.
    result.rate = encoder->sampleRate();
    result.channels = encoder->channels();
    result.inputFrames = encodeSignal(*encoder, seconds);
    result.fields = probe(file);
    // Interleaved samples over channels give frames: 3 s of stereo at 44100 Hz decodes to 264600
    // samples, i.e. 132300 frames.
    result.decodedFrames =
        static_cast<std::int64_t>(decodeWithFfmpeg(file).size()) / result.channels;
    result.tag = infoTag(file);
    return result;
}

// s carries a numeric setting; line carries command-line text with value 0.
LameSetting s(Kind kind, int value) {
    return {kind, value, {}};
}
LameSetting line(const char* text) {
    return {Kind::CommandLine, 0, text};
}

TEST(Mp3Encoder, StoredDefaultsGiveCbr128WithInfoFrame) {
    // The encoder configuration itself, on a settings file with nothing stored.
    TAudioFile2LameEnc mp3;
    TAudioFile2 writer;
    // With an empty store, ApplyEncoderSettings leaves mp3 at its defaults, and the encode below
    // uses exactly those.
    ApplyEncoderSettings(0, MemorySettingsStore(""), mp3, writer, "");
    const Encoded out = encodeMp3(mp3.settings(), 44100, 2, 2.0);
    EXPECT_EQ(out.fields.at("codec_name"), "mp3");
    EXPECT_EQ(field(out.fields, "sample_rate"), 44100);
    EXPECT_EQ(field(out.fields, "channels"), 2);
    EXPECT_EQ(field(out.fields, "bit_rate"), 128000);
    EXPECT_NEAR(field(out.fields, "duration"), 2.0, durationTolerance(44100));
    EXPECT_EQ(out.tag, "Info");
    EXPECT_EQ(out.decodedFrames, out.inputFrames);
}

// One parameter row: settings, the rate and channels expected after encoding, the expected kbit/s
// and the expected info tag ("" for none).
struct Mp3Case {
    const char* name;
    LameSettings settings;
    int rate;
    int channels;
    double kbps;  // expected bit rate, within 15 %
    const char* tag;
};

// Lets gtest print the case's name instead of the struct's raw bytes.
void PrintTo(const Mp3Case& c, std::ostream* os) {
    *os << c.name;
}

class Mp3Settings : public testing::TestWithParam<Mp3Case> {};

// Each setting, preset or command line shows in what ffprobe finds.
TEST_P(Mp3Settings, ShowInTheStream) {
    const Mp3Case& c = GetParam();
    const Encoded out = encodeMp3(c.settings);
    EXPECT_EQ(out.rate, c.rate);
    EXPECT_EQ(out.channels, c.channels);
    EXPECT_EQ(field(out.fields, "sample_rate"), c.rate);
    EXPECT_EQ(field(out.fields, "channels"), c.channels);
    // Dividing by 1000 gives kbit/s; for VbrBest's 250 the accepted range is 212.5 to 287.5.
    EXPECT_NEAR(field(out.fields, "bit_rate") / 1000, c.kbps, c.kbps * 0.15);
    EXPECT_EQ(out.tag, c.tag);
    EXPECT_NEAR(field(out.fields, "duration"), 3.0, durationTolerance(c.rate));
    // Decoders can drop delay and padding only with an info frame present, so the exact length is
    // checked only then.
    if (!out.tag.empty()) {
        EXPECT_EQ(out.decodedFrames, out.inputFrames);  // gapless
    }
}

// Order matters: PresetThenBitrate ends at 64 kbit/s CBR, while BitrateThenPreset ends at preset
// 10's VBR. CommandLineBitrate shows text overriding the Bitrate 128 before it.
// CommandLineOverLines shows options split over "\n" and "\r\n" with leading spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mp3Settings,
    testing::Values(
        Mp3Case{"Cbr64", {s(Kind::VbrMethod, -1), s(Kind::Bitrate, 64)}, 44100, 2, 64, "Info"},
        Mp3Case{"Cbr320", {s(Kind::Bitrate, 320)}, 44100, 2, 320, "Info"},
        Mp3Case{"MonoAt22050",
                {s(Kind::ChannelCount, 1), s(Kind::SampleRate, 22050), s(Kind::Bitrate, 64)},
                22050,
                1,
                64,
                "Info"},
        Mp3Case{
            "NoInfoFrame", {s(Kind::Bitrate, 96), s(Kind::WriteVbrHeader, 0)}, 44100, 2, 96, ""},
        Mp3Case{"VbrBest",
                {s(Kind::VbrMethod, 2), s(Kind::VbrQuality, 0), s(Kind::VbrBitrate, 32)},
                44100,
                2,
                250,
                "Xing"},
        Mp3Case{"VbrSmallest",
                {s(Kind::VbrMethod, 1), s(Kind::VbrQuality, 9), s(Kind::VbrBitrate, 32)},
                44100,
                2,
                110,
                "Xing"},
        Mp3Case{"PresetPhone", {s(Kind::Preset, 1)}, 8000, 1, 16, "Xing"},
        Mp3Case{"PresetCd", {s(Kind::Preset, 9)}, 44100, 2, 192, "Xing"},
        Mp3Case{"AltPresetInsane", {s(Kind::AltPreset, 5)}, 44100, 2, 320, "Info"},
        Mp3Case{"PresetThenBitrate",
                {s(Kind::Preset, 9), s(Kind::VbrMethod, -1), s(Kind::Bitrate, 64)},
                44100,
                2,
                64,
                "Info"},
        Mp3Case{"BitrateThenPreset",
                {s(Kind::VbrMethod, -1), s(Kind::Bitrate, 64), s(Kind::Preset, 10)},
                44100,
                2,
                256,
                "Xing"},
        Mp3Case{"CommandLineBitrate", {s(Kind::Bitrate, 128), line("-b 96")}, 44100, 2, 96, "Info"},
        Mp3Case{"CommandLineOverLines",
                {line("--resample 22.05\n-m m\r\n  --cbr -b64 -h")},
                22050,
                1,
                64,
                "Info"},
        Mp3Case{"CommandLinePreset", {line("--preset insane")}, 44100, 2, 320, "Info"},
        Mp3Case{"CommandLineAbr", {line("--abr 160 -t")}, 44100, 2, 160, ""}),
    [](const testing::TestParamInfo<Mp3Case>& info) { return std::string(info.param.name); });

// The channel mode stands in every frame header: 0 stereo, 1 joint stereo,
// 2 dual channel, 3 mono.
TEST(Mp3Encoder, WritesTheChosenChannelMode) {
    // Pairs of settings and the header's two-bit mode. StereoMode uses its own numbering: 1 gives
    // header 0, 4 gives 2, or 3 once ChannelCount is 1.
    const std::vector<std::pair<LameSettings, int>> cases = {
        {{s(Kind::ChannelCount, 2), s(Kind::StereoMode, 1)}, 0},
        {{s(Kind::StereoMode, 2)}, 1},
        {{s(Kind::StereoMode, 3)}, 1},
        {{s(Kind::StereoMode, 4)}, 2},
        {{s(Kind::StereoMode, 4), s(Kind::ChannelCount, 1)}, 3},
        {{s(Kind::ChannelCount, 1), line("-m d")}, 2},
        {{line("-m s")}, 0},
    };
    for (const auto& [settings, mode] : cases) {
        TempDir dir;
        const auto file = dir / "mode.mp3";
        auto encoder = media::makeAudioEncoder(media::Mp3Format{settings}, 44100, 2, file, file);
        encodeSignal(*encoder, 0.5);
        const std::string bytes = readFile(file);
        ASSERT_GT(bytes.size(), 4u);
        // Byte 3 is the fourth header byte of the file's first frame (the info frame counts).
        // Shifting by 6 keeps its top two bits.
        EXPECT_EQ(static_cast<unsigned char>(bytes[3]) >> 6, mode) << "case for mode " << mode;
    }
}

// Every preset gives a playable file at the rate and channels it implies;
// the named presets from Radio to Studio spend more and more bits.
TEST(Mp3Encoder, EveryPresetGivesItsFormat) {
    struct Expected {
        Kind kind;
        int number;
        int rate;
        int channels;
    };
    // Presets 1 to 5 change rate or channels; from 6 on, the 44100 Hz stereo input is kept.
    const Expected cases[] = {
        {Kind::Preset, 1, 8000, 1},     {Kind::Preset, 2, 11025, 1},
        {Kind::Preset, 3, 16000, 1},    {Kind::Preset, 4, 32000, 2},
        {Kind::Preset, 5, 32000, 1},    {Kind::Preset, 6, 44100, 2},
        {Kind::Preset, 7, 44100, 2},    {Kind::Preset, 8, 44100, 2},
        {Kind::Preset, 9, 44100, 2},    {Kind::Preset, 10, 44100, 2},
        {Kind::Preset, 11, 44100, 2},   {Kind::AltPreset, 1, 44100, 2},
        {Kind::AltPreset, 2, 44100, 2}, {Kind::AltPreset, 3, 44100, 2},
        {Kind::AltPreset, 4, 44100, 2}, {Kind::AltPreset, 5, 44100, 2},
    };
    // Filled only for Kind::Preset, keyed by number, for the ordering check after the loop.
    std::map<int, double> namedKbps;
    for (const Expected& c : cases) {
        const Encoded out = encodeMp3({s(c.kind, c.number)}, 44100, 2, 1.5);
        const std::string name =
            (c.kind == Kind::Preset ? "preset " : "alt preset ") + std::to_string(c.number);
        EXPECT_EQ(field(out.fields, "sample_rate"), c.rate) << name;
        EXPECT_EQ(field(out.fields, "channels"), c.channels) << name;
        EXPECT_EQ(out.decodedFrames, out.inputFrames) << name;
        if (c.kind == Kind::Preset) {
            namedKbps[c.number] = field(out.fields, "bit_rate") / 1000;
        }
    }
    // Checks 6 < 7 < 8 < 9 < 10 in kbit/s; 11 and the alt presets are not compared.
    for (int preset = 6; preset < 10; ++preset) {
        EXPECT_LT(namedKbps[preset], namedKbps[preset + 1]) << "preset " << preset;
    }
}

TEST(Mp3Encoder, KeepsAnMp3RateAndAtMostTwoChannelsOfTheInput) {
    TempDir dir;
    const auto file = dir / "out.mp3";
    // 96000 Hz, 6-channel input comes out as 48000 Hz stereo; the 22050 Hz mono input below is
    // kept as it is.
    auto encoder = media::makeAudioEncoder(media::Mp3Format{}, 96000, 6, file, file);
    EXPECT_EQ(encoder->sampleRate(), 48000);
    EXPECT_EQ(encoder->channels(), 2);
    auto mono = media::makeAudioEncoder(media::Mp3Format{}, 22050, 1, file, file);
    EXPECT_EQ(mono->sampleRate(), 22050);
    EXPECT_EQ(mono->channels(), 1);
}

TEST(Mp3Encoder, RefusesBadSettingsNamingTheTarget) {
    TempDir dir;
    for (const LameSetting& bad :
         {line("--foo"), s(Kind::Quality, 11), s(Kind::SampleRate, 44000)}) {
        try {
            // The file goes to dir, but the name given is "/music/x.mp3", and only that name must
            // appear in the message.
            media::makeAudioEncoder(media::Mp3Format{{bad}}, 44100, 2, dir / "x.mp3",
                                    "/music/x.mp3");
            ADD_FAILURE() << "no error";
        } catch (const SettingsError& e) {
            EXPECT_NE(std::string(e.what()).find("/music/x.mp3"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace varnel::test
