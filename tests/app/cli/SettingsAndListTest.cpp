#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "CliChild.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace varnel::test;

namespace {

std::vector<std::string> environmentFor(const TempDir& home) {
    return {"env", "HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_CACHE_HOME=" + (home / "cache").string(), VARNEL_CLI};
}

CommandResult cli(const TempDir& home, const std::vector<std::string>& args) {
    std::vector<std::string> argv = environmentFor(home);
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

}  // namespace

TEST(CliSettings, TheUsersSettingsFileConfiguresTheEncoders) {
    TempDir home;
    fs::create_directories(home / "config" / "Varnel");
    writeFile(home / "config" / "Varnel" / "Varnel.ini",
              "[mp3]\nbitrate=11\nchannel=0\n[ogg]\noggquality=1\nquality=900\n[Main]\nPath=" +
                  (home / "stored").string() + "\n");
    const fs::path source = home / "tone.wav";
    writeToneWav(source, 44100, 2, 2.0);

    CommandResult r = cli(home, {"convert", "--to", "mp3", source.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The output folder comes from the settings file too.
    auto mp3 = probe(home / "stored" / "tone.mp3");
    EXPECT_EQ(mp3["channels"], "1");
    EXPECT_EQ(mp3["bit_rate"], "192000");

    r = cli(home, {"convert", "--to", "ogg", "--out", (home / "ogg").string(), source.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Quality 0.9 puts a stereo tone far above the 128 kbit/s default.
    EXPECT_GT(std::stoi(probe(home / "ogg" / "tone.ogg")["bit_rate"]), 250000);
}

TEST(CliSettings, SettingsOptionNamesAnotherFile) {
    TempDir home;
    const fs::path ini = home / "other.ini";
    writeFile(ini, "[wav]\nmode=1\n");
    const fs::path source = home / "tone.wav";
    writeToneWav(source, 22050, 1, 1.0);
    const CommandResult r = cli(home, {"--settings", ini.string(), "convert", "--to", "wav",
                                       "--out", (home / "out").string(), source.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto wav = probe(home / "out" / "tone.wav");
    EXPECT_EQ(wav["codec_name"], "pcm_s32le");
    EXPECT_EQ(wav["sample_rate"], "48000");
    // The CLI reads settings; it never writes the user's file.
    EXPECT_FALSE(fs::exists(home / "config" / "Varnel" / "Varnel.ini"));
}

TEST(CliList, PrintsTheRowsAndTagsAsJson) {
    TempDir home;
    fs::create_directories(home / "music");
    ffmpegTone(home / "music" / "a.mp3", 2.0,
               {"-c:a", "libmp3lame", "-id3v2_version", "3", "-metadata", "title=AC/DC: Live",
                "-metadata", "artist=Motörhead"});
    writeFile(home / "music" / "notes.txt", "ignored");
    writeFile(home / "bad.wav", "not a wav");
    const CommandResult r =
        cli(home, {"list", "--json", (home / "music").string(), (home / "bad.wav").string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("bad.wav this File is not supported."), std::string::npos) << r.err;
    const fs::path json = home / "rows.json";
    writeFile(json, r.out);
    const CommandResult check = run(
        {"/usr/bin/python3", "-c",
         "import json,sys; rows=json.load(open(sys.argv[1])); assert len(rows)==1, rows; r=rows[0];"
         "assert r['caption']=='ACDC Live', r; assert r['artist']=='Motörhead', r;"
         "assert r['time']=='00:00:02', r; assert r['status']=='Unconvert', r;"
         "assert r['size'].endswith('MB'), r",
         json.string()});
    EXPECT_EQ(check.exitCode, 0) << check.err << r.out;
}

TEST(CliConvert, InterruptStopsTheRunLikeStop) {
    TempDir home;
    const fs::path source = home / "long.wav";
    writeToneWav(source, 44100, 2, 600.0);
    for (const std::string jobs : {"1", "2"}) {
        SCOPED_TRACE("--jobs " + jobs);
        const fs::path out = home / ("out" + jobs);
        CliChild child(home,
                       {"convert", "--jobs", jobs, "--to", "mp3", "--out", out.string(),
                        source.string(), source.string(), source.string()},
                       "interrupted" + jobs);
        const int running = std::stoi(jobs);
        // Once every running row's output holds data, Ctrl-C.
        ASSERT_TRUE(child.waitForOutput(out, 64 * 1024, std::chrono::seconds(60), running));
        ::kill(child.pid(), SIGINT);
        EXPECT_EQ(child.wait(), 130) << child.err();
        // The running rows end with shorter outputs; the next row never starts.
        for (int row = 0; row < 3; ++row) {
            const fs::path output =
                out / (row == 0 ? std::string("long.mp3") : "long_" + std::to_string(row) + ".mp3");
            SCOPED_TRACE(output.filename().string());
            if (row < running) {
                ASSERT_TRUE(fs::exists(output));
                const double seconds = std::stod(probe(output)["format_duration"]);
                EXPECT_GT(seconds, 0.5);
                EXPECT_LT(seconds, 590.0);
            } else {
                EXPECT_FALSE(fs::exists(output));
            }
        }
        const fs::path temp = home / "cache" / "Varnel" / "temp";
        EXPECT_TRUE(!fs::exists(temp) || fs::is_empty(temp));
    }
}

// Rows at once stopped while their sound tracks render: each ends "Stopped"
// (without an output), none is printed "Converting".
TEST(CliConvert, InterruptDuringRenderingLeavesNoRowConverting) {
    TempDir home;
    // A sound-only AVI, long enough that no rendering is over before the interrupt.
    const fs::path video = home / "long.avi";
    ffmpegTone(video, 1200.0, {"-c:a", "pcm_s16le"}, 8000, 1);
    std::vector<std::string> args = {
        "convert", "--jobs", "4", "--to", "mp3", "--out", (home / "out").string()};
    args.insert(args.end(), 6, video.string());
    CliChild child(home, args, "rendering");
    // Once all four rows at once are rendering, Ctrl-C.
    const fs::path temp = home / "cache" / "Varnel" / "temp";
    ASSERT_TRUE(child.waitForOutput(temp, 64 * 1024, std::chrono::seconds(60), 4));
    ::kill(child.pid(), SIGINT);
    EXPECT_EQ(child.wait(), 130) << child.err();
    // The four running rows were stopped; the two after them never started.
    std::string expected;
    for (int row = 0; row < 6; ++row) {
        expected += (row < 4 ? "Stopped\t" : "Unconvert\t") + video.string() + "\t\n";
    }
    EXPECT_EQ(child.out(), expected);
    EXPECT_TRUE(!fs::exists(home / "out") || fs::is_empty(home / "out"));
    EXPECT_TRUE(!fs::exists(temp) || fs::is_empty(temp));
}

// Started with SIGINT ignored (a background job of a script), the program
// keeps it ignored: an interrupt then changes nothing and every row converts whole.
TEST(CliConvert, AnIgnoredInterruptStaysIgnored) {
    TempDir home;
    const fs::path source = home / "long.wav";
    writeToneWav(source, 44100, 2, 300.0);
    const fs::path out = home / "out";
    CliChild child(
        home, {"convert", "--jobs", "1", "--to", "mp3", "--out", out.string(), source.string()},
        "ignoring", true);
    // While the output is held open the row is converting: interrupt it then.
    ASSERT_TRUE(child.waitForOutput(out, 64 * 1024));
    ::kill(child.pid(), SIGINT);
    EXPECT_EQ(child.wait(), 0) << child.err();
    EXPECT_EQ(child.out(),
              "Finish\t" + source.string() + "\t" + (out / "long.mp3").string() + "\n");
    EXPECT_NEAR(std::stod(probe(out / "long.mp3")["format_duration"]), 300.0, 0.1);
}

// With several workers measuring at once, the rows and the messages about
// refused files come in the order the files were given.
TEST(CliList, SeveralWorkersKeepTheOrderGiven) {
    TempDir home;
    fs::create_directories(home / "config" / "Varnel");
    writeFile(home / "config" / "Varnel" / "Varnel.ini", "[Main]\nJobs=3\n");
    // A long MP3 first, then short files, so that later files are done first.
    ffmpegTone(home / "long.mp3", 120.0, {"-c:a", "libmp3lame", "-b:a", "32k"}, 22050, 1);
    std::vector<std::string> args = {"list", (home / "long.mp3").string()};
    std::vector<std::string> expected = {(home / "long.mp3").string()};
    for (int i = 9; i >= 0; --i) {
        const fs::path file = home / ("s" + std::to_string(i) + ".wav");
        writeToneWav(file, 8000, 1, 0.1 * (i + 1));
        args.push_back(file.string());
        expected.push_back(file.string());
        if (i == 6 || i == 2) {
            const fs::path bad = home / ("bad" + std::to_string(i) + ".wav");
            writeFile(bad, "not a wav");
            args.push_back(bad.string());
        }
    }
    const CommandResult r = cli(home, args);
    EXPECT_NE(r.exitCode, 0);  // two files were refused
    std::vector<std::string> listed;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != ' ') {
            const auto path = line.find('\t') + 1;
            listed.push_back(line.substr(path, line.find('\t', path) - path));
        }
    }
    EXPECT_EQ(listed, expected) << r.out;
    const auto first = r.err.find("bad6.wav this File is not supported.");
    const auto second = r.err.find("bad2.wav this File is not supported.");
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(second, std::string::npos) << r.err;
    EXPECT_LT(first, second) << r.err;
}
