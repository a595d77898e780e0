/*
 * Tests MP3 settings at two levels. TAudioFile2LameEnc must keep the settings it accepts in order,
 * and must refuse out-of-range ones without changing what it holds. parseLameCommandLine must turn
 * command-line text into LameOption values the way LAME reads them, with units converted and error
 * messages naming the bad option.
 */
#include <gtest/gtest.h>

#include <lame/lame.h>

#include <functional>

#include "base/Error.h"
#include "media/TAudioFile2LameEnc.h"
#include "media/encode/LameCommandLine.h"

namespace varnel {
namespace {

using Kind = LameSetting::Kind;

TEST(TAudioFile2LameEnc, KeepsSettingsInTheOrderLastMade) {
    TAudioFile2LameEnc mp3;
    mp3.Quality(5);
    mp3.ApplyPreset(1);
    mp3.Bitrate(128);
    mp3.Quality(2);
    mp3.ApplyAltPreset(2);
    mp3.ApplyPreset(9);
    mp3.SetCommandLine("-b 64");
    mp3.SetCommandLine("-b 96");
    // Each kind appears once, with its last value, placed where it was last set. Quality moves
    // from first to after Bitrate, Preset 1 becomes Preset 9 after AltPreset, and the second
    // command line replaces the first.
    EXPECT_EQ(mp3.settings(), (LameSettings{{Kind::Bitrate, 128, {}},
                                            {Kind::Quality, 2, {}},
                                            {Kind::AltPreset, 2, {}},
                                            {Kind::Preset, 9, {}},
                                            {Kind::CommandLine, 0, "-b 96"}}));
}

TEST(TAudioFile2LameEnc, RefusesValuesLameCannotTakeAndKeepsTheOldOnes) {
    TAudioFile2LameEnc mp3;
    mp3.Quality(3);
    const std::vector<std::pair<std::function<void()>, std::string>> refused = {
        {[&] { mp3.Quality(10); }, "Quality"},
        {[&] { mp3.VbrQuality(-1); }, "VbrQuality"},
        {[&] { mp3.VbrMethod(4); }, "VbrMethod"},
        {[&] { mp3.StereoMode(0); }, "StereoMode"},
        {[&] { mp3.DeEmphasis(3); }, "DeEmphasis"},
        {[&] { mp3.AthControl(4); }, "AthControl"},
        {[&] { mp3.ChannelCount(3); }, "ChannelCount"},
        {[&] { mp3.SampleRate(44000); }, "44000 Hz"},
        {[&] { mp3.Bitrate(400); }, "Bitrate"},
        {[&] { mp3.ApplyPreset(12); }, "ApplyPreset"},
        {[&] { mp3.ApplyAltPreset(0); }, "ApplyAltPreset"},
        {[&] { mp3.LowpassFrequency(-5); }, "LowpassFrequency"},
    };
    for (const auto& [call, name] : refused) {
        try {
            call();
            ADD_FAILURE() << name << " was taken";
        } catch (const SettingsError& e) {
            // Each error must name the setter, except for the sample rate, whose message is
            // matched by the refused value "44000 Hz".
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    // None of the twelve refusals changed the one setting made before them.
    EXPECT_EQ(mp3.settings(), (LameSettings{{Kind::Quality, 3, {}}}));
}

TEST(TAudioFile2LameEnc, RefusesCommandLinesNamingTheOption) {
    // Options are split on any whitespace, newlines included. A one-letter value can be attached,
    // as in -mx, and --preset can take two words, which then both appear in its message.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--foo", "Unknown MP3 encoder option: --foo"},
        {"-b 128 -z", "Unknown MP3 encoder option: -z"},
        {"input.wav", "Unknown MP3 encoder option: input.wav"},
        {"-b x", "Bad value for -b: x"},
        {"-b 128\n-B 1000", "Bad value for -B: 1000"},
        {"-q 10", "Bad value for -q: 10"},
        {"-V 10", "Bad value for -V: 10"},
        {"-mx", "Bad value for -m: x"},
        {"--preset loud", "Bad value for --preset: loud"},
        {"--preset fast insane", "Bad value for --preset: fast insane"},
        {"--lowpass 0", "Bad value for --lowpass: 0"},
        {"--resample 50", "Bad value for --resample: 50"},
        {"-e x", "Bad value for -e: x"},
        {"-b", "Missing value for -b"},
        {"--abr", "Missing value for --abr"},
    };
    for (const auto& [text, message] : cases) {
        TAudioFile2LameEnc mp3;
        try {
            mp3.SetCommandLine(text);
            ADD_FAILURE() << "taken: " << text;
        } catch (const SettingsError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        // A line is refused whole: even when -b 128 parses before the bad -z, nothing is kept.
        EXPECT_TRUE(mp3.settings().empty());
    }
}

TEST(LameCommandLine, ReadsValuesAsLameDoes) {
    using Op = media::LameOption::Kind;
    using Options = std::vector<media::LameOption>;
    // Values in kHz become Hz: --lowpass 15.5 gives 15500, --lowpass-width 0.75 gives 750,
    // --resample 44.1 gives 44100 and 11 gives 11025, while -1 passes through unchanged. -hp
    // splits into two one-letter flags, giving Quality 2 and Crc.
    const std::vector<std::pair<std::string, Options>> cases = {
        {"-b192", {{Op::Bitrate, 192}}},
        {"-b\t192 -B 256", {{Op::Bitrate, 192}, {Op::MaxBitrate, 256}}},
        {"-hp", {{Op::Quality, 2}, {Op::Crc, 0}}},
        {"-V 2.5 --vbr-old", {{Op::VbrQuality, 2.5}, {Op::VbrMethod, vbr_rh}}},
        {"-mj -m\nf", {{Op::Mode, 'j'}, {Op::Mode, 'f'}}},
        {"--lowpass 15.5 --highpass 80", {{Op::Lowpass, 15500}, {Op::Highpass, 80}}},
        {"--lowpass -1 --lowpass-width 0.75", {{Op::Lowpass, -1}, {Op::LowpassWidth, 750}}},
        {"--resample 44.1 --resample 11", {{Op::Resample, 44100}, {Op::Resample, 11025}}},
        {"--preset fast standard", {{Op::Preset, STANDARD_FAST}}},
        {"--preset 128 --preset cbr 192", {{Op::Preset, 128}, {Op::CbrPreset, 192}}},
        {"--STRICTLY-ENFORCE-ISO --nores --noath --athonly --nssafejoint",
         {{Op::StrictIso, 0},
          {Op::NoReservoir, 0},
          {Op::NoAth, 0},
          {Op::AthOnly, 0},
          {Op::NsSafeJoint, 0}}},
        {" \r\n ", {}},
    };
    for (const auto& [text, options] : cases) {
        // Whitespace-only text parses to no options rather than to an error.
        EXPECT_EQ(media::parseLameCommandLine(text), options) << text;
    }
}

}  // namespace
}  // namespace varnel
