/*
 * Tests ApplyEncoderSettings, which reads INI text held in a MemorySettingsStore and, depending on
 * the format number, makes calls on an encoder and a writer. Both are recording doubles that log
 * every call as a string in one shared CallLog, so each test compares the exact call sequence. Per
 * the test names, formats 0, 1, 2, 3, 5, 6 and 7 are MP3, WAV, WMA, Ogg, FLAC, Opus and AAC, and
 * the tested others (4, 8, -1, 100) make no call. The cases cover defaults, presets, custom
 * values, values out of range that fall back or are clamped with a warning, re-reading on every
 * call, and a refused call that stops all later ones.
 */
#include "settings/EncoderSettings.h"

#include <gtest/gtest.h>

#include "RecordingComponents.h"
#include "settings/MemorySettingsStore.h"

using varnel::ApplyEncoderSettings;
using varnel::MemorySettingsStore;
using varnel::test::CallLog;
using Calls = std::vector<std::string>;

namespace {

// The encoder and writer of the main window, recorded.
struct Components {
    // Declared before the encoder and writer, because members are initialized in declaration order
    // and both take the log; the writer also takes the encoder.
    CallLog log;
    varnel::test::RecordingEncoder encoder{log};
    varnel::test::RecordingWriter writer{log, encoder};

    // Builds a fresh store from the INI text each time and returns every call logged so far,
    // including calls from earlier apply() calls on the same Components.
    Calls apply(int format, const std::string& ini, const std::string& commandLine = "") {
        const MemorySettingsStore settings(ini);
        ApplyEncoderSettings(format, settings, encoder, writer, commandLine);
        return log.calls;
    }
};

// The 22 calls for an empty settings file, ending with SetMp3Encoder; the positions used by
// defaultMp3With are 7 for the highpass, 11 for the channel count and 12 for the stereo mode.
const Calls kDefaultMp3 = {
    "WriteVbrHeader(true)", "EnforceMinBitrate(false)",
    "CrcChecksums(false)",  "AllowDiffBlockTypes(false)",
    "BitReservoir(true)",   "ShortBlocks(true)",
    "IsoCompliance(false)", "HighpassFrequency(-1)",
    "LowpassFrequency(-1)", "VbrMethod(-1)",
    "AthControl(0)",        "ChannelCount(2)",
    "StereoMode(1)",        "DeEmphasis(0)",
    "Quality(5)",           "Bitrate(128)",
    "VbrBitrate(128)",      "HighpassWidth(5)",
    "LowpassWidth(750)",    "VbrQuality(5)",
    "SampleRate(44100)",    "SetMp3Encoder(encoder)",
};

// kDefaultMp3 with some calls changed, by position.
Calls defaultMp3With(std::initializer_list<std::pair<std::size_t, std::string>> changes) {
    // Replaces entries by index in a copy of kDefaultMp3; each index must be below 22.
    Calls calls = kDefaultMp3;
    for (const auto& [index, call] : changes) {
        calls[index] = call;
    }
    return calls;
}

}  // namespace

TEST(ApplyEncoderSettings, EmptyFileGivesTheDefaultMp3Settings) {
    Components c;
    // An empty file takes every key's default.
    EXPECT_EQ(c.apply(0, ""), kDefaultMp3);
}

TEST(ApplyEncoderSettings, CommandLineGoesWholeBeforeTheEncoderIsAttached) {
    for (const std::string& commandLine :
         {std::string(" "), std::string("-b 64\r\n--resample 22")}) {
        Components c;
        Calls expected = kDefaultMp3;
        // The command line goes in unchanged, even when it is only a space or holds a CRLF, as the
        // last call before SetMp3Encoder, giving 23 calls.
        expected.insert(expected.end() - 1, "SetCommandLine(" + commandLine + ")");
        EXPECT_EQ(c.apply(0, "", commandLine), expected);
    }
}

// One parameterized case: the format number, the INI text, the expected calls and whether the
// recording writer starts out open.
struct Case {
    const char* name;
    int format;
    std::string ini;
    Calls expected;
    bool writerOpen = false;
};

// Lets gtest print a case by its name rather than as raw struct bytes.
void PrintTo(const Case& value, std::ostream* out) {
    *out << value.name;
}

class ApplyEncoderSettingsCase : public ::testing::TestWithParam<Case> {};

TEST_P(ApplyEncoderSettingsCase, MakesExactlyTheseCalls) {
    Components c;
    // Must be set before apply, because the WAV path asks IsOpen() first.
    c.writer.open = GetParam().writerOpen;
    EXPECT_EQ(c.apply(GetParam().format, GetParam().ini), GetParam().expected);
}

// Preset indexes are stored from zero and applied from one: rg_prest=10 gives ApplyPreset(11), and
// a missing rg_prest gives ApplyPreset(1). A preset replaces all individual calls, and when both
// presets are on, the preset goes before the alternative one. In the full case, list indexes map
// to values: bitrate=14 gives 320, frequency=0 gives 8000 and vbr bitrate=0 gives 8.
INSTANTIATE_TEST_SUITE_P(
    Mp3, ApplyEncoderSettingsCase,
    ::testing::Values(
        Case{"MonoSetsOneChannelAndNoStereoMode", 0, "[mp3]\nchannel=0\n",
             [] {
                 // Mono replaces ChannelCount at index 11 and drops StereoMode at index 12,
                 // leaving 21 calls.
                 Calls calls = defaultMp3With({{11, "ChannelCount(1)"}});
                 calls.erase(calls.begin() + 12);
                 return calls;
             }()},
        Case{"StereoModesPassTheirIndex", 0, "[mp3]\nchannel=4\n",
             defaultMp3With({{12, "StereoMode(4)"}})},
        Case{"PresetReplacesTheIndividualSettings",
             0,
             "[MP3Prest]\npreset=1\nrg_prest=10\n[mp3]\nbitrate=3\n",
             {"ApplyPreset(11)", "SetMp3Encoder(encoder)"}},
        Case{"AltPresetAlone",
             0,
             "[MP3Prest]\nalt=1\nrg_alt=3\n",
             {"ApplyAltPreset(4)", "SetMp3Encoder(encoder)"}},
        Case{"BothPresetsPresetFirst",
             0,
             "[MP3Prest]\nalt=1\npreset=1\nrg_alt=4\n",
             {"ApplyPreset(1)", "ApplyAltPreset(5)", "SetMp3Encoder(encoder)"}},
        Case{"EveryIndividualSettingFromTheFile",
             0,
             "[mp3]\nbitrate=14\nchannel=2\nfrequency=0\nquality=0\n"
             "[MP3VBR]\nCoding Method=4\nvbr bitrate=0\nvbr quality=9\nvbrck=0\nsemb=1\n"
             "[MP3Filt]\nchHFilt=1\nchLFilt=1\nudHFiltF=100\nudHFiltW=10\nudLFiltF=16000\n"
             "udLFiltW=500\n"
             "[MP3Expert]\nBit=0\nshort=0\nallow=1\ncomply=1\ncrc=1\nath=3\nde=2\n",
             {"WriteVbrHeader(false)",
              "EnforceMinBitrate(true)",
              "CrcChecksums(true)",
              "AllowDiffBlockTypes(true)",
              "BitReservoir(false)",
              "ShortBlocks(false)",
              "IsoCompliance(true)",
              "HighpassFrequency(100)",
              "LowpassFrequency(16000)",
              "VbrMethod(3)",
              "AthControl(3)",
              "ChannelCount(2)",
              "StereoMode(2)",
              "DeEmphasis(2)",
              "Quality(0)",
              "Bitrate(320)",
              "VbrBitrate(8)",
              "HighpassWidth(10)",
              "LowpassWidth(500)",
              "VbrQuality(9)",
              "SampleRate(8000)",
              "SetMp3Encoder(encoder)"}},
        // "bit" of the WAV section is not the bit reservoir.
        Case{"KeysOfOtherSectionsDoNotLeakIn", 0,
             "[wav]\nbit=0\n[ogg]\nbitrate=0\nquality=1\nchannel=0\nfrequency=0\n", kDefaultMp3}),
    [](const auto& info) { return std::string(info.param.name); });

// Every WAV call first asks IsOpen() and closes an open writer before setting the format. Mode 1
// gives 48000 Hz, two channels, 32 bits; mode 2 reads the three lists, so bit=0, channel=0 and
// frequency=3 give 8 bits, one channel and 16000 Hz; other modes ignore the lists.
INSTANTIATE_TEST_SUITE_P(
    Wav, ApplyEncoderSettingsCase,
    ::testing::Values(
        Case{"CdQualityByDefault", 1, "", {"IsOpen()", "SetWavFormat(44100, 2, 16)"}},
        Case{"WavClosesAnOpenWriterFirst",
             1,
             "",
             {"IsOpen()", "Close()", "SetWavFormat(44100, 2, 16)"},
             true},
        Case{"BestQualityIs32Bits",
             1,
             "[wav]\nmode=1\n",
             {"IsOpen()", "SetWavFormat(48000, 2, 32)"}},
        Case{"CustomDefaults", 1, "[wav]\nmode=2\n", {"IsOpen()", "SetWavFormat(44100, 2, 16)"}},
        Case{"CustomFromTheLists",
             1,
             "[wav]\nmode=2\nbit=0\nchannel=0\nfrequency=3\n",
             {"IsOpen()", "SetWavFormat(16000, 1, 8)"}},
        Case{"CustomListsAreIgnoredInOtherModes",
             1,
             "[wav]\nbit=0\nchannel=0\nfrequency=3\n",
             {"IsOpen()", "SetWavFormat(44100, 2, 16)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The WMA profile is the stored list index plus one. Ogg in quality mode passes the quality and
// zero bit rates, while VBR passes a bit rate, a minimum and a maximum from their lists; with both
// modes on, two SetOggFormat calls are made, quality first.
INSTANTIATE_TEST_SUITE_P(
    WmaAndOgg, ApplyEncoderSettingsCase,
    ::testing::Values(
        Case{"WmaDefaultIsProfile10", 2, "", {"SetWmaProfile(10)"}},
        Case{"WmaLastIsProfile47", 2, "[wma]\nformat=46\n", {"SetWmaProfile(47)"}},
        Case{"WmaFirstIsProfile1", 2, "[wma]\nformat=0\n", {"SetWmaProfile(1)"}},
        Case{"OggConstantBitrateByDefault", 3, "", {"SetOggFormat(44100, 2, 128, 0, 0, -1)"}},
        Case{"OggVariableBitrate",
             3,
             "[ogg]\noggvbr=1\nbitrate=9\nmin bitrate=3\nmax bitrate=12\n",
             {"SetOggFormat(44100, 2, 128, 32, 224, -1)"}},
        Case{"OggQualityMode",
             3,
             "[ogg]\noggquality=1\nquality=1000\nchannel=0\nfrequency=0\n",
             {"SetOggFormat(8000, 1, 0, 0, 0, 1000)"}},
        Case{"OggBothModesQualityThenVbr",
             3,
             "[ogg]\noggquality=1\noggvbr=1\nquality=0\n",
             {"SetOggFormat(44100, 2, 0, 0, 0, 0)", "SetOggFormat(44100, 2, 128, 128, 128, -1)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The FLAC level, the Opus bit rate and mode, and the AAC bit rate are passed as stored, with no
// list lookup.
INSTANTIATE_TEST_SUITE_P(
    FlacOpusAndM4a, ApplyEncoderSettingsCase,
    ::testing::Values(
        Case{"FlacDefaultIsLevel5", 5, "", {"SetFlacFormat(5)"}},
        Case{"FlacLevel", 5, "[flac]\nlevel=0\n", {"SetFlacFormat(0)"}},
        Case{"OpusDefaultIs128Vbr", 6, "", {"SetOpusFormat(128, 0)"}},
        Case{"OpusCbr", 6, "[opus]\nbitrate=510\nmode=2\n", {"SetOpusFormat(510, 2)"}},
        Case{"OpusConstrained", 6, "[opus]\nbitrate=6\nmode=1\n", {"SetOpusFormat(6, 1)"}},
        Case{"AacDefaultIs192", 7, "", {"SetAacFormat(192)"}},
        Case{"AacBitrate", 7, "[aac]\nbitrate=32\n", {"SetAacFormat(32)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored value outside its key's range takes the key's default; a bit rate
// or level beyond its scale the nearest end.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, ApplyEncoderSettingsCase,
    ::testing::Values(
        Case{"Mp3Values", 0,
             "[mp3]\nbitrate=15\nchannel=-1\nfrequency=9\nquality=10\n"
             "[MP3VBR]\nCoding Method=5\nvbr bitrate=-1\nvbr quality=-1\n"
             "[MP3Filt]\nchHFilt=1\nudHFiltF=48001\nudHFiltW=-1\nudLFiltW=99999\n"
             "[MP3Expert]\nath=4\nde=-1\n",
             defaultMp3With({{7, "HighpassFrequency(30)"}})},
        Case{"PresetIndexes",
             0,
             "[MP3Prest]\npreset=1\nalt=1\nrg_prest=11\nrg_alt=-1\n",
             {"ApplyPreset(1)", "ApplyAltPreset(1)", "SetMp3Encoder(encoder)"}},
        // Without a call the writer would keep the previous file's format.
        Case{
            "WavModeIsCdQuality", 1, "[wav]\nmode=3\n", {"IsOpen()", "SetWavFormat(44100, 2, 16)"}},
        Case{"WavCustomLists",
             1,
             "[wav]\nmode=2\nbit=2\nchannel=-1\nfrequency=-1\n",
             {"IsOpen()", "SetWavFormat(44100, 2, 16)"}},
        Case{"WmaNoSelection", 2, "[wma]\nformat=-1\n", {"SetWmaProfile(10)"}},
        Case{"WmaPastTheList", 2, "[wma]\nformat=47\n", {"SetWmaProfile(10)"}},
        Case{"OggValues",
             3,
             "[ogg]\noggvbr=1\noggquality=1\nquality=1001\nchannel=2\nfrequency=-1\n"
             "bitrate=-1\nmin bitrate=15\nmax bitrate=100\n",
             {"SetOggFormat(44100, 2, 0, 0, 0, 300)", "SetOggFormat(44100, 2, 128, 128, 128, -1)"}},
        Case{"FlacLevelPastTheEnd", 5, "[flac]\nlevel=12\n", {"SetFlacFormat(8)"}},
        Case{"OpusBelowAndNoMode", 6, "[opus]\nbitrate=1\nmode=3\n", {"SetOpusFormat(6, 0)"}},
        Case{"AacAbove", 7, "[aac]\nbitrate=999\n", {"SetAacFormat(320)"}},
        Case{"AacNotANumber", 7, "[aac]\nbitrate=fast\n", {"SetAacFormat(192)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The nearest valid value is used, and the user is told which.
TEST(ApplyEncoderSettings, AValueBeyondItsScaleIsToldWithTheValueUsed) {
    Components c;
    // A stored AAC bit rate above 320 and a FLAC level below 0 are read through a store with a
    // warning sink attached.
    MemorySettingsStore settings("[aac]\nbitrate=999\n[flac]\nlevel=-3\n");
    std::vector<std::string> warnings;
    settings.setWarningSink([&](const std::string& text) { warnings.push_back(text); });
    ApplyEncoderSettings(7, settings, c.encoder, c.writer, "");
    ApplyEncoderSettings(5, settings, c.encoder, c.writer, "");
    ApplyEncoderSettings(7, settings, c.encoder, c.writer, "");
    // Three calls read AAC twice, but only two warnings arrive, so the second read of the same
    // out-of-range value adds no warning.
    EXPECT_EQ(c.log.calls, (Calls{"SetAacFormat(320)", "SetFlacFormat(0)", "SetAacFormat(320)"}));
    ASSERT_EQ(warnings.size(), 2u);
    // Each warning names the section, key, stored value, allowed range and the value used instead.
    EXPECT_NE(warnings[0].find("[aac] bitrate = 999 is out of range (32 to 320); using 320"),
              std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[1].find("[flac] level = -3 is out of range (0 to 8); using 0"),
              std::string::npos)
        << warnings[1];
}

TEST(ApplyEncoderSettings, OtherFormatsTouchNothing) {
    const std::string everything =
        "[MP3Prest]\npreset=1\n[wav]\nmode=1\n[wma]\nformat=3\n[ogg]\noggvbr=1\n[Rm]\nformat=2\n";
    // Formats 4, 8, -1 and 100 make no call, even with a command line and settings present for
    // other formats.
    for (const int format : {4, 8, -1, 100}) {
        Components c;
        EXPECT_EQ(c.apply(format, everything, "-b 64"), Calls()) << "format " << format;
    }
}

TEST(ApplyEncoderSettings, ReadsTheSettingsAnewOnEveryCall) {
    Components c;
    MemorySettingsStore settings;
    ApplyEncoderSettings(2, settings, c.encoder, c.writer, "");
    // Writing 46 between two calls changes the second call to profile 47, so nothing read by the
    // first call is reused.
    settings.write(varnel::keys::kWmaProfile, 46);
    ApplyEncoderSettings(2, settings, c.encoder, c.writer, "");
    EXPECT_EQ(c.log.calls, (Calls{"SetWmaProfile(10)", "SetWmaProfile(47)"}));
}

TEST(ApplyEncoderSettings, ARefusedValueStopsTheRest) {
    Components c;
    // The recording encoder throws SettingsError on the first call whose name matches refuse.
    c.log.refuse = "Bitrate";
    EXPECT_THROW(c.apply(0, ""), varnel::SettingsError);
    // Only the 15 calls before Bitrate are logged: the refused call itself, the ones after it and
    // SetMp3Encoder never happen.
    EXPECT_EQ(c.log.calls, Calls(kDefaultMp3.begin(), kDefaultMp3.begin() + 15));
}
