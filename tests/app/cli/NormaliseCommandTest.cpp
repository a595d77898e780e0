// convert --normalise, --normalise-album and --ceiling, over the stored choice,
// judged by ffmpeg's ebur128 filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CliChild.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace varnel::test;

TEST(CliNormalise, OptionsOverTheStoredChoice) {
    TempDir home;
    const fs::path tone = home / "tone.wav";
    const fs::path clicks = home / "clicks.wav";
    // A quiet 1 kHz stereo tone with album and artist tags gives album normalising an album to
    // group by.
    ffmpegGenerate(tone, {"aevalsrc=0.05*sin(2*PI*1000*t):s=44100:d=3"},
                   {"-ac", "2", "-metadata", "album=Record", "-metadata", "artist=Band"});
    // Quiet, with a loud click each second: the ceiling decides its gain.
    ffmpegGenerate(clicks,
                   {"aevalsrc=0.02*sin(2*PI*1000*t)+if(lt(mod(t\\,1)\\,0.0005)\\,0.5\\,0):s=44100:"
                    "d=3"},
                   {"-ac", "2"});
    // Levels are measured before conversion, so that the "off" and ceiling cases can work out
    // their expected loudness.
    const FfmpegLoudness toneBefore = loudnessWithFfmpeg(tone);
    const FfmpegLoudness clicksBefore = loudnessWithFfmpeg(clicks);
    writeFile(home / "on.ini", "[Loudness]\nNormalise=1\nTarget=-16\n");
    writeFile(home / "album.ini", "[Loudness]\nNormalise=0\nTarget=-20\n");

    const struct Case {
        std::string settings;  // empty: none stored
        std::vector<std::string> args;
        fs::path source;
        double expected;  // LUFS
    } cases[] = {
        {"", {"--normalise", "-23"}, tone, -23.0},
        {"on.ini", {}, tone, -16.0},
        {"on.ini", {"--normalise", "off"}, tone, toneBefore.integrated},
        {"on.ini",
         {"--normalise", "-14", "--ceiling", "-3.0"},
         clicks,
         clicksBefore.integrated + (-3.0 - clicksBefore.truePeak)},
        // Album normalising turns normalising on, at the stored target; a
        // file alone in its album gets its own gain.
        {"album.ini", {"--normalise-album"}, tone, -20.0},
    };
    int number = 0;
    for (const Case& c : cases) {
        // Each case writes into its own folder, out1 to out5, so no earlier output gets in its
        // way.
        const fs::path out = home / ("out" + std::to_string(++number));
        SCOPED_TRACE(out.filename().string());
        std::vector<std::string> args;
        if (!c.settings.empty()) {
            // The global --settings option comes before the subcommand; without it, only the
            // temporary home's configuration applies.
            args = {"--settings", (home / c.settings).string()};
        }
        args.insert(args.end(), {"convert", "--to", "wav", "--out", out.string()});
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(c.source.string());
        const CommandResult r = run(cliCommand(home, args));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const FfmpegLoudness after = loudnessWithFfmpeg(out / c.source.filename());
        EXPECT_NEAR(after.integrated, c.expected, 0.3);
        // Every case must keep its true peak at or below -0.9 dBTP, including the unnormalised
        // one.
        EXPECT_LE(after.truePeak, -0.9);
    }

    // Values out of range are refused before anything is converted.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--normalise", "-50"}, {"--normalise", "loud"}, {"--ceiling", "1"}}) {
        std::vector<std::string> args = {"convert", "--out", (home / "refused").string()};
        args.insert(args.end(), bad.begin(), bad.end());
        args.push_back(tone.string());
        const CommandResult r = run(cliCommand(home, args));
        // A refused option exits with code 100 or higher, and the message names that option.
        EXPECT_GE(r.exitCode, 100) << bad[0] << " " << bad[1];
        EXPECT_NE(r.err.find(bad[0]), std::string::npos) << r.err;
        // Refusal happens before the output folder is created.
        EXPECT_FALSE(fs::exists(home / "refused"));
    }
}
