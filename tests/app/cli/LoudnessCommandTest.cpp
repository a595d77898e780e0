#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "CliChild.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace varnel::test;

namespace {

// Makes a file with ffmpeg from one generated source and output options.
void generate(const fs::path& file, const std::string& source,
              const std::vector<std::string>& outputArgs) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y",
                                     "-f",     "lavfi",    "-i", source};
    argv.insert(argv.end(), outputArgs.begin(), outputArgs.end());
    argv.push_back(file.string());
    const CommandResult r = run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// One object of `loudness --json`: the line that holds `"path": "<file>"`, or
// the album's line.
std::string objectLine(const std::string& json, const std::string& marker) {
    const std::size_t at = json.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = json.rfind('\n', at);
    const std::size_t end = json.find('\n', at);
    return json.substr(start == std::string::npos ? 0 : start + 1,
                       end == std::string::npos ? std::string::npos : end - start - 1);
}

// A number field of an object line; NaN for null or a missing field.
double number(const std::string& line, const std::string& key) {
    const std::string label = "\"" + key + "\": ";
    const std::size_t at = line.find(label);
    if (at == std::string::npos || line.compare(at + label.size(), 4, "null") == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::stod(line.substr(at + label.size()));
}

std::string text(const std::string& line, const std::string& key) {
    const std::string label = "\"" + key + "\": \"";
    const std::size_t at = line.find(label);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + label.size();
    return line.substr(start, line.find('"', start) - start);
}

std::string fileLine(const std::string& json, const fs::path& file) {
    return objectLine(json, "{\"path\": \"" + file.string() + "\"");
}

}  // namespace

// Each signal is measured by ffmpeg's ebur128 filter too; our values must
// agree with it, in both peak modes.
TEST(CliLoudness, AgreesWithFfmpegOnGeneratedSignals) {
    TempDir home;
    struct Case {
        const char* name;
        const char* source;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"sine-20.wav",
         "aevalsrc=0.1*sin(2*PI*1000*t)|0.1*sin(2*PI*1000*t):s=48000:d=8",
         {"-c:a", "pcm_s16le"}},
        {"pink-mono.flac", "anoisesrc=color=pink:amplitude=0.5:seed=7:r=44100:d=8", {}},
        // A loud half and a half 10 dB quieter: a range of 10 LU.
        {"loud-then-quiet.mp3",
         "aevalsrc=if(lt(t\\,20)\\,0.5\\,0.158)*sin(2*PI*440*t)|if(lt(t\\,20)\\,0.4\\,0.126)*"
         "sin(2*PI*660*t):s=44100:d=40",
         {"-c:a", "libmp3lame", "-b:a", "192k"}},
        // Every channel its own tone and level; the fourth is LFE, which does
        // not count, and the surrounds count more than the front.
        {"surround.flac",
         "aevalsrc=0.2*sin(2*PI*300*t)|0.1*sin(2*PI*500*t)|0.3*sin(2*PI*700*t)|"
         "0.9*sin(2*PI*60*t)|0.15*sin(2*PI*1100*t)|0.05*sin(2*PI*1300*t):c=5.1:s=48000:d=8",
         {}},
        {"noise.ogg",
         "anoisesrc=color=white:amplitude=0.2:seed=3:r=48000:d=8",
         {"-ac", "2", "-c:a", "libvorbis"}},
    };
    std::vector<std::string> args = {"loudness", "--json"};
    for (const Case& c : cases) {
        generate(home / c.name, c.source, c.args);
        args.push_back((home / c.name).string());
    }
    const CommandResult truePeaks = run(cliCommand(home, args));
    ASSERT_EQ(truePeaks.exitCode, 0) << truePeaks.err;
    args.insert(args.begin() + 1, "--sample-peak");
    const CommandResult samplePeaks = run(cliCommand(home, args));
    ASSERT_EQ(samplePeaks.exitCode, 0) << samplePeaks.err;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FfmpegLoudness theirs = loudnessWithFfmpeg(home / c.name);
        const std::string ours = fileLine(truePeaks.out, home / c.name);
        ASSERT_FALSE(ours.empty()) << truePeaks.out;
        EXPECT_NEAR(number(ours, "integrated"), theirs.integrated, 0.1);
        EXPECT_NEAR(number(ours, "peak_db"), theirs.truePeak, 0.2);
        EXPECT_EQ(text(ours, "peak_kind"), "true");
        EXPECT_NEAR(number(ours, "range"), theirs.range, 0.5);
        const std::string sample = fileLine(samplePeaks.out, home / c.name);
        EXPECT_NEAR(number(sample, "peak_db"), theirs.samplePeak, 0.1);
        EXPECT_EQ(text(sample, "peak_kind"), "sample");
        EXPECT_NEAR(number(sample, "integrated"), theirs.integrated, 0.1);
    }
}

// The album's value is the measurement of its files played one after the
// other, not the mean of their values; its peak is the loudest file's.
TEST(CliLoudness, AlbumIsTheFilesMeasuredTogether) {
    TempDir home;
    const fs::path quiet = home / "quiet.wav";
    const fs::path loud = home / "loud.flac";
    generate(quiet, "aevalsrc=0.02*sin(2*PI*440*t)|0.02*sin(2*PI*440*t):s=48000:d=6",
             {"-c:a", "pcm_s16le"});
    generate(loud, "anoisesrc=color=pink:amplitude=0.7:seed=11:r=48000:d=12", {"-ac", "2"});
    const fs::path joined = home / "joined.wav";
    const CommandResult join = run(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", quiet.string(), "-i", loud.string(),
         "-filter_complex", "[0:a][1:a]concat=n=2:v=0:a=1", "-c:a", "pcm_f32le", joined.string()});
    ASSERT_EQ(join.exitCode, 0) << join.err;

    const CommandResult r =
        run(cliCommand(home, {"loudness", "--json", quiet.string(), loud.string()}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string album = objectLine(r.out, "\"album\": {");
    ASSERT_FALSE(album.empty()) << r.out;
    EXPECT_EQ(number(album, "files"), 2);
    const FfmpegLoudness together = loudnessWithFfmpeg(joined);
    EXPECT_NEAR(number(album, "integrated"), together.integrated, 0.1);
    EXPECT_NEAR(number(album, "peak_db"), loudnessWithFfmpeg(loud).truePeak, 0.2);
    // Far from the mean of the two files' loudness.
    const double mean = (number(fileLine(r.out, quiet), "integrated") +
                         number(fileLine(r.out, loud), "integrated")) /
                        2;
    EXPECT_GT(std::abs(number(album, "integrated") - mean), 3.0);

    // The gains follow from the loudness: ReplayGain to -18 LUFS with two
    // decimals, R128 to -23 LUFS in 1/256 dB.
    const double integrated = number(album, "integrated");
    const std::string gain = text(album, "replaygain_gain");
    ASSERT_TRUE(gain.ends_with(" dB")) << gain;
    EXPECT_NEAR(std::stod(gain), -18.0 - integrated, 0.011);
    EXPECT_NEAR(number(album, "r128_gain") / 256.0, -23.0 - integrated, 0.011);
    EXPECT_NEAR(std::stod(text(album, "replaygain_peak")),
                std::pow(10.0, number(album, "peak_db") / 20.0), 0.001);
}

// Silence has no loudness and so no gain; a file that cannot be decoded is
// named on the error output and fails the run, and the others are still measured.
TEST(CliLoudness, SilenceAndBrokenFiles) {
    TempDir home;
    const fs::path silent = home / "silent.wav";
    generate(silent, "anullsrc=r=44100:cl=stereo:d=3", {"-c:a", "pcm_s16le"});
    const fs::path broken = home / "broken.mp3";
    writeFile(broken, std::string(4096, '\x55'));

    const CommandResult r =
        run(cliCommand(home, {"loudness", "--json", silent.string(), broken.string()}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("broken.mp3"), std::string::npos) << r.err;
    const std::string line = fileLine(r.out, silent);
    ASSERT_FALSE(line.empty()) << r.out;
    EXPECT_TRUE(std::isnan(number(line, "integrated"))) << line;
    EXPECT_TRUE(std::isnan(number(line, "r128_gain"))) << line;
    EXPECT_EQ(line.find("\"replaygain_gain\": null"), line.find("\"replaygain_gain\"")) << line;
    EXPECT_EQ(fileLine(r.out, broken), "");

    // The plain text says so too.
    const CommandResult plain = run(cliCommand(home, {"loudness", silent.string()}));
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("no loudness"), std::string::npos) << plain.out;
}
