/*
 * Runs varnel-cli end to end through the cli helper and checks its results. Each test uses a
 * temporary folder as home, writes source audio there with TestSupport helpers, and inspects the
 * outputs with probe or by decoding them. The tests cover default conversions per format, failure
 * reporting, naming around existing outputs, fades, video sound tracks, codec settings read from
 * an ini file, sources left untouched, parallel rows and terminal progress.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace varnel::test;

namespace {

// `env` sets HOME and both XDG folders before running VARNEL_CLI. The test's arguments follow the
// program name, and run returns the exit code with the captured output and errors.
CommandResult cli(std::vector<std::string> args, const TempDir& home) {
    // Settings and caches of the test's own, never the user's.
    std::vector<std::string> argv = {"env", "HOME=" + home.path().string(),
                                     "XDG_CONFIG_HOME=" + (home / "config").string(),
                                     "XDG_CACHE_HOME=" + (home / "cache").string(), VARNEL_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

}  // namespace

TEST(ConvertCommand, WritesEachFormatWithTheDefaultSettings) {
    struct Case {
        std::string to, codec, sampleRate, channels;
        double slack;  // seconds: encoder frames and delays that ffprobe counts
    };
    // As worked slack values: mp3 (1152 + 1105) / 44100 ≈ 0.0512 s, wav 0, wma 4096 / 44100 ≈
    // 0.0929 s, ogg 2048 / 44100 ≈ 0.0464 s.
    const Case cases[] = {
        {"mp3", "mp3", "44100", "2", (1152.0 + 1105) / 44100},
        {"wav", "pcm_s16le", "44100", "2", 0.0},
        {"wma", "wmav2", "44100", "2", 2 * 2048.0 / 44100},
        {"ogg", "vorbis", "44100", "2", 2048.0 / 44100},
    };
    TempDir home;
    const fs::path source = home / "tone.wav";
    // A 3-second mono source at 22050 Hz. Every case expects 44100 Hz stereo, so the default
    // settings resample it and make it stereo.
    writeToneWav(source, 22050, 1, 3.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const fs::path out = home / ("out-" + c.to);
        const CommandResult r =
            cli({"convert", "--to", c.to, "--out", out.string(), source.string()}, home);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The output takes the source's stem with the target format's extension.
        const fs::path output = out / ("tone." + c.to);
        auto fields = probe(output);
        EXPECT_EQ(fields["codec_name"], c.codec);
        EXPECT_EQ(fields["sample_rate"], c.sampleRate);
        EXPECT_EQ(fields["channels"], c.channels);
        // The 1 ms added covers rounding. For mp3, for example, any duration within 3.0 ± 0.0522 s
        // passes.
        EXPECT_NEAR(std::stod(fields["format_duration"]), 3.0, c.slack + 0.001);
        EXPECT_NE(r.out.find(output.string()), std::string::npos) << r.out;
        // Exactly one file in the output folder means no temporary or partial files are left
        // behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 1);
    }
}

TEST(ConvertCommand, FailureNamesTheFileAndSetsTheStatus) {
    TempDir home;
    const fs::path good = home / "good.wav";
    writeToneWav(good, 44100, 2, 1.0);
    const fs::path bad = home / "bad.mp3";
    writeFile(bad, "this is not audio");
    // The bad file is listed first, so the test also shows that one failure does not stop the
    // files after it.
    const CommandResult r = cli(
        {"convert", "--to", "wav", "--out", (home / "out").string(), bad.string(), good.string()},
        home);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("bad.mp3 this File is not supported."), std::string::npos) << r.err;
    // Nothing but our own messages: the media libraries keep quiet.
    EXPECT_EQ(r.err.find("@"), std::string::npos) << r.err;
    // The other file is still converted, and nothing is left under the failed name.
    EXPECT_TRUE(fs::exists(home / "out" / "good.wav"));
    EXPECT_FALSE(fs::exists(home / "out" / "bad.wav"));
}

TEST(ConvertCommand, NeverReplacesAnExistingOutput) {
    TempDir home;
    const fs::path source = home / "a.wav";
    writeToneWav(source, 44100, 2, 1.0);
    fs::create_directories(home / "out");
    writeFile(home / "out" / "a.ogg", "keep me");
    const CommandResult r =
        cli({"convert", "--to", "ogg", "--out", (home / "out").string(), source.string()}, home);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(home / "out" / "a.ogg"), "keep me");
    EXPECT_EQ(probe(home / "out" / "a_1.ogg")["codec_name"], "vorbis");
    // The report line is tab-separated: "Finish", the source path, then the output path actually
    // written.
    EXPECT_NE(r.out.find("Finish\t" + source.string() + "\t" + (home / "out" / "a_1.ogg").string()),
              std::string::npos)
        << r.out;
}

TEST(ConvertCommand, FadesShapeTheOutput) {
    TempDir home;
    const fs::path source = home / "tone.wav";
    writeToneWav(source, 44100, 2, 4.0);
    // A 4-second source with 1-second fades at each end, written as wav so that the samples can be
    // compared directly.
    const CommandResult r = cli({"convert", "--to", "wav", "--fade-in", "1", "--fade-out", "1",
                                 "--out", (home / "out").string(), source.string()},
                                home);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::int16_t> samples = decodeWithFfmpeg(home / "out" / "tone.wav");
    // 4 seconds × 44100 frames × 2 channels = 352800 interleaved samples.
    ASSERT_EQ(samples.size(), 4u * 44100 * 2);
    // Frames are converted to sample indexes by doubling, because the two channels are
    // interleaved.
    auto peak = [&](std::size_t fromFrame, std::size_t frames) {
        int value = 0;
        for (std::size_t i = fromFrame * 2; i < (fromFrame + frames) * 2; ++i) {
            value = std::max(value, std::abs(int(samples[i])));
        }
        return value;
    };
    // 441 frames are the first 10 ms. The middle window is 4410 frames, or 100 ms, starting at 2
    // s.
    EXPECT_LT(peak(0, 441), 1000);                // silent start
    EXPECT_GT(peak(2 * 44100, 4410), 16000);      // full level in the middle
    EXPECT_LT(peak(4 * 44100 - 441, 441), 1000);  // silent end
    // The very last sample must reach exactly zero, not just fall below the threshold.
    EXPECT_EQ(samples[samples.size() - 1], 0);
}

TEST(ConvertCommand, VideoSoundTracksAndRealMedia) {
    TempDir home;
    const fs::path video = home / "clip.avi";
    ffmpegVideo(video, 2.0, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    CommandResult r =
        cli({"convert", "--to", "rm", "--out", (home / "out").string(), video.string()}, home);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto fields = probe(home / "out" / "clip.rm");
    // The RealMedia output must carry the ra_144 codec, the 14.4 RealAudio codec.
    EXPECT_EQ(fields["codec_name"], "ra_144");
    EXPECT_NEAR(std::stod(fields["format_duration"]), 2.0, 0.1);
    // The rendered sound track was a temporary file.
    EXPECT_TRUE(fs::is_empty(home / "cache" / "Varnel" / "temp"));

    // The same home is reused, so `codecs` runs with the same settings and cache folders.
    r = cli({"codecs"}, home);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("1  RealAudio 1.0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("47  WMA9 44KHz, Stereo, Lossless"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("35  WMA9 8KHz,  12Kbps, Stereo, CBR"), std::string::npos) << r.out;
}

// The settings of today's formats, with the values a conversion would use.
TEST(ConvertCommand, CodecsTellTheSettingsOfFlacOpusAndM4a) {
    TempDir home;
    const fs::path ini = home / "mine.ini";
    // The aac bitrate is out of range, and the opus values are in range, so they appear as the
    // "now" values.
    writeFile(ini, "[aac]\nbitrate=999\n[opus]\nbitrate=96\nmode=2\n");
    const CommandResult r = cli({"--settings", ini.string(), "codecs"}, home);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const std::string line :
         {"FLAC (flac): lossless",
          "  \"flac\" \"level\": 0 to 8 (0 fastest, 8 smallest), default 5, now 5",
          "Opus (opus): Ogg Opus at 48 kHz",
          "  \"opus\" \"bitrate\": 6 to 510 kbit/s, default 128, now 96",
          "  \"opus\" \"mode\": 0 VBR, 1 Constrained VBR, 2 CBR; default 0, now 2",
          "AAC (m4a): AAC-LC in M4A",
          "  \"aac\" \"bitrate\": 32 to 320 kbit/s, default 192, now 320"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
    // The out-of-range value is clamped to the nearest limit, 320, and reported as a warning on
    // the error stream.
    EXPECT_NE(r.err.find("varnel-cli: warning: " + ini.string() +
                         ": [aac] bitrate = 999 is out of range (32 to 320); using 320"),
              std::string::npos)
        << r.err;
}

TEST(ConvertCommand, SourcesKeepEveryByte) {
    // Reading a source (its tags among it) must never write to it, in any format pair.
    TempDir home;
    const fs::path folder = home / "sources";
    fs::create_directories(folder);
    const std::vector<std::string> tags = {"-metadata",   "title=Song", "-metadata",
                                           "artist=Band", "-metadata",  "date=1999"};
    auto withTags = [&tags](std::vector<std::string> codec) {
        codec.insert(codec.end(), tags.begin(), tags.end());
        return codec;
    };
    writeToneWav(folder / "plain.wav", 44100, 2, 1.0);
    ffmpegTone(folder / "tagged.mp3", 1.0, withTags({"-c:a", "libmp3lame", "-id3v2_version", "3"}));
    ffmpegTone(folder / "tagged.ogg", 1.0, withTags({"-c:a", "libvorbis"}));
    ffmpegTone(folder / "tagged.wma", 1.0, withTags({"-c:a", "wmav2"}));
    ffmpegVideo(folder / "clip.avi", 1.0, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});

    // Every source file's bytes are recorded before any conversion runs, so each target format is
    // checked against the same original.
    std::map<fs::path, std::string> before;
    for (const auto& entry : fs::directory_iterator(folder)) {
        before[entry.path()] = readFile(entry.path());
    }
    for (const std::string to : {"mp3", "wav", "wma", "ogg", "rm"}) {
        SCOPED_TRACE(to);
        const CommandResult r =
            cli({"convert", "--to", to, "--out", (home / ("out-" + to)).string(), folder.string()},
                home);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const auto& [file, bytes] : before) {
            EXPECT_TRUE(readFile(file) == bytes) << file << " changed";
        }
    }
    // Still five files in the folder means no conversion added anything beside the sources.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 5);
}

TEST(ConvertCommand, JobsRunRowsAtOnceAndReportInRowOrder) {
    TempDir home;
    // Three sources of one title; the first is the longest, so it finishes last.
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        const fs::path source = home / ("in" + std::to_string(i)) / "Song.wav";
        fs::create_directories(source.parent_path());
        // Row 0 lasts 4 s and the others 1 s, so with several rows at once row 0 finishes after
        // rows 1 and 2.
        writeToneWav(source, 22050, 1, i == 0 ? 4.0 : 1.0);
        files.push_back(source.string());
    }
    std::map<std::string, std::string> summaries;
    for (const std::string jobs : {"1", "3"}) {
        SCOPED_TRACE("--jobs " + jobs);
        const fs::path out = home / ("out" + jobs);
        std::vector<std::string> args = {"convert", "--jobs", jobs,        "--to",
                                         "mp3",     "--out",  out.string()};
        args.insert(args.end(), files.begin(), files.end());
        const CommandResult r = cli(args, home);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Song.mp3 must be row 0's 4-second output even when it finishes last, so names follow row
        // order, not finishing order.
        EXPECT_NEAR(std::stod(probe(out / "Song.mp3")["format_duration"]), 4.0, 0.1);
        std::string summary = r.out;
        // The output folder differs between the two runs, so it is replaced by "OUT" before the
        // reports are compared.
        for (std::size_t at; (at = summary.find(out.string())) != std::string::npos;) {
            summary.replace(at, out.string().size(), "OUT");
        }
        summaries[jobs] = summary;
    }
    // The same lines, row by row, whichever row finished first.
    EXPECT_EQ(summaries["1"], summaries["3"]);
    EXPECT_EQ(summaries["3"], "Finish\t" + files[0] + "\tOUT/Song.mp3\nFinish\t" + files[1] +
                                  "\tOUT/Song_1.mp3\nFinish\t" + files[2] + "\tOUT/Song_2.mp3\n");

    // A count of rows that cannot be is refused before anything starts.
    for (const std::string jobs : {"0", "-2", "many", "65"}) {
        SCOPED_TRACE("--jobs " + jobs);
        const CommandResult r =
            cli({"convert", "--jobs", jobs, "--out", (home / "never").string(), files[0]}, home);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("--jobs"), std::string::npos) << r.err;
        // The output folder not existing shows the refusal came before any work started.
        EXPECT_FALSE(fs::exists(home / "never"));
    }
}

TEST(ConvertCommand, TerminalProgressShowsSpeedAndTimeLeft) {
    // Only a terminal gets the progress line: `script` gives the run one.
    TempDir home;
    std::string files;
    for (int i = 0; i < 6; ++i) {
        const fs::path source = home / ("tone" + std::to_string(i) + ".wav");
        // Six 60-second stereo sources, long enough for progress lines to appear before each
        // conversion ends.
        writeToneWav(source, 44100, 2, 60.0);
        files += " " + source.string();
    }
    for (const std::string jobs : {"1", "2"}) {
        SCOPED_TRACE("--jobs " + jobs);
        const std::string command =
            "env HOME=" + home.path().string() + " XDG_CONFIG_HOME=" + (home / "config").string() +
            " XDG_CACHE_HOME=" + (home / "cache").string() + " " + VARNEL_CLI + " convert --jobs " +
            jobs + " --to mp3 --out " + (home / ("out" + jobs)).string() + files;
        // `script` runs the command in a pseudo-terminal and passes on its exit status. Its
        // typescript goes to /dev/null, and the terminal output is captured in r.out.
        const CommandResult r = run({"script", "-qec", command, "/dev/null"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        // "tone5.wav (6 of 6)  80% · 150.2× · 00:00 left", or with rows at once
        // "80% · 150.2× · 00:00 left · converting 2 rows: ..."
        EXPECT_NE(r.out.find("\u00d7 \u00b7 "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" left"), std::string::npos) << r.out;
        // Each run must still produce all six outputs.
        EXPECT_EQ(std::distance(fs::directory_iterator(home / ("out" + jobs)), {}), 6);
    }
}
