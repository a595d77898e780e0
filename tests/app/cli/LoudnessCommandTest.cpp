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
        // Layouts beyond 5.1: side and back channels, and a back centre.
        {"seven-one.flac",
         "aevalsrc=0.2*sin(2*PI*300*t)|0.1*sin(2*PI*500*t)|0.3*sin(2*PI*700*t)|"
         "0.9*sin(2*PI*60*t)|0.15*sin(2*PI*1100*t)|0.05*sin(2*PI*1300*t)|"
         "0.25*sin(2*PI*1500*t)|0.2*sin(2*PI*1700*t):c=7.1:s=48000:d=8",
         {}},
        {"four.flac",
         "aevalsrc=0.1*sin(2*PI*300*t)|0.1*sin(2*PI*500*t)|0.2*sin(2*PI*700*t)|"
         "0.3*sin(2*PI*900*t):c=4.0:s=44100:d=8",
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

// The tags describe the samples the output was encoded from: the source after
// its fades, in the output's channels. ffmpeg measures the source with the
// same changes made by its own filters.
TEST(CliReplayGain, TrackTagsDescribeTheEncodedSamples) {
    TempDir home;
    const fs::path stereo = home / "stereo.wav";
    const fs::path mono = home / "mono.flac";
    const fs::path faded = home / "faded.wav";
    generate(stereo, "anoisesrc=color=pink:amplitude=0.4:seed=5:r=44100:d=8",
             {"-ac", "2", "-c:a", "pcm_s16le"});
    generate(mono, "anoisesrc=color=pink:amplitude=0.3:seed=9:r=44100:d=8", {});
    generate(faded, "aevalsrc=0.3*sin(2*PI*1000*t)|0.3*sin(2*PI*1000*t):s=44100:d=10",
             {"-c:a", "pcm_s16le"});
    fs::create_directories(home / "config" / "Varnel");
    writeFile(home / "stored.ini", "[Loudness]\nTags=1\n");

    struct Case {
        std::vector<std::string> args;  // before the files
        std::vector<fs::path> sources;
        std::string format;
        std::string filters;  // what ffmpeg does to the source to get the encoded samples
    };
    const Case cases[] = {
        {{"--replaygain", "track", "-j", "2"}, {stereo, mono}, "mp3", ""},
        {{"--replaygain", "track", "-j", "1"}, {stereo, mono}, "ogg", ""},
        {{"--replaygain", "track", "--fade-in", "5"}, {faded}, "mp3", "afade=t=in:d=5"},
        {{"--settings", (home / "stored.ini").string()}, {stereo}, "ogg", ""},
    };
    int number = 0;
    for (const Case& c : cases) {
        const fs::path out = home / ("out" + std::to_string(++number));
        SCOPED_TRACE(out.filename().string() + " " + c.format);
        std::vector<std::string> args = {"convert", "--to", c.format, "--out", out.string()};
        // --settings is the program's option, before the command; the rest are the command's.
        const bool global = c.args.front() == "--settings";
        args.insert(global ? args.begin() : args.end(), c.args.begin(), c.args.end());
        for (const fs::path& source : c.sources) {
            args.push_back(source.string());
        }
        const CommandResult r = run(cliCommand(home, args));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const fs::path& source : c.sources) {
            const fs::path output = out / (source.stem().string() + "." + c.format);
            SCOPED_TRACE(output.filename().string());
            // The channels as the conversion changes them: a mono source is
            // copied into both channels, a stereo one mixed to their mean.
            const std::string from = probe(source)["channels"];
            const std::string to = probe(output)["channels"];
            std::string filters = c.filters;
            const auto add = [&filters](const std::string& filter) {
                filters += (filters.empty() ? "" : ",") + filter;
            };
            if (from == "1" && to == "2") {
                add("pan=stereo|c0=c0|c1=c0");
            } else if (from == "2" && to == "1") {
                add("pan=mono|c0=0.5*c0+0.5*c1");
            } else {
                ASSERT_EQ(from, to);
            }
            const FfmpegLoudness theirs = loudnessWithFfmpeg(source, filters);
            const std::string tags = gainTagsWithMutagen(output);
            const std::string gain = gainTag(tags, "REPLAYGAIN_TRACK_GAIN");
            ASSERT_TRUE(gain.ends_with(" dB")) << tags;
            EXPECT_NEAR(std::stod(gain), -18.0 - theirs.integrated, 0.1);
            const std::string peak = gainTag(tags, "REPLAYGAIN_TRACK_PEAK");
            ASSERT_EQ(peak.size(), 8u) << tags;  // "0.123456"
            EXPECT_NEAR(20 * std::log10(std::stod(peak)), theirs.truePeak, 0.2);
        }
    }

    // Off unless asked for.
    const CommandResult plain = run(cliCommand(
        home, {"convert", "--to", "mp3", "--out", (home / "plain").string(), stereo.string()}));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(gainTagsWithMutagen(home / "plain" / "stereo.mp3"), "\n");

    // A format without them says so rather than seeming to have them.
    const CommandResult wav =
        run(cliCommand(home, {"convert", "--to", "wav", "--replaygain", "track", "--out",
                              (home / "wav").string(), stereo.string()}));
    ASSERT_EQ(wav.exitCode, 0) << wav.err;
    EXPECT_NE(wav.err.find("warning: ReplayGain tags are written into outputs that have tags "
                           "only; the wav outputs get none"),
              std::string::npos)
        << wav.err;
}

// Every format that has tags gets the values under the names its players
// read, in each peak mode: ReplayGain texts, and for Opus the R128 gain alone
// (1/256 dB to -23 LUFS) as that format defines it.
TEST(CliReplayGain, EveryTaggedFormatGetsItsOwnNames) {
    TempDir home;
    const fs::path source = home / "noise.flac";
    // At the rate the outputs keep (Opus aside): the values are the output's.
    generate(source, "anoisesrc=color=pink:amplitude=0.4:seed=21:r=44100:d=6", {"-ac", "2"});
    const FfmpegLoudness theirs = loudnessWithFfmpeg(source);
    for (const char* peakMode : {"0", "1"}) {
        const fs::path settings = home / (std::string("peak") + peakMode + ".ini");
        writeFile(settings, std::string("[Loudness]\nPeak=") + peakMode + "\n");
        const bool samplePeak = std::string(peakMode) == "1";
        for (const char* format : {"mp3", "ogg", "wma", "flac", "opus", "m4a"}) {
            SCOPED_TRACE(std::string(format) + (samplePeak ? " sample peak" : " true peak"));
            const fs::path out = home / (std::string(format) + peakMode);
            const CommandResult r = run(cliCommand(
                home, {"--settings", settings.string(), "convert", "--to", format, "--replaygain",
                       "track", "--out", out.string(), source.string()}));
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
            const std::string tags = gainTagsWithMutagen(out / ("noise." + std::string(format)));
            if (std::string(format) == "opus") {
                EXPECT_EQ(tags.find("REPLAYGAIN"), std::string::npos) << tags;
                const std::string gain = gainTag(tags, "R128_TRACK_GAIN");
                ASSERT_FALSE(gain.empty()) << tags;
                EXPECT_EQ(gain.find_first_not_of("-0123456789"), std::string::npos) << gain;
                EXPECT_NEAR(std::stoi(gain) / 256.0, -23.0 - theirs.integrated, 0.1);
                continue;
            }
            EXPECT_EQ(tags.find("R128"), std::string::npos) << tags;
            const std::string gain = gainTag(tags, "REPLAYGAIN_TRACK_GAIN");
            ASSERT_TRUE(gain.ends_with(" dB")) << tags;
            EXPECT_NEAR(std::stod(gain), -18.0 - theirs.integrated, 0.1);
            const std::string peak = gainTag(tags, "REPLAYGAIN_TRACK_PEAK");
            ASSERT_EQ(peak.size(), 8u) << tags;
            EXPECT_NEAR(20 * std::log10(std::stod(peak)),
                        samplePeak ? theirs.samplePeak : theirs.truePeak, samplePeak ? 0.1 : 0.2);
            EXPECT_EQ(tags.find("ALBUM"), std::string::npos) << tags;
        }
    }
}

// Rows of one album artist (or artist) and album form an album, measured
// together: ffmpeg measures its outputs' audio played one after the other.
// A row of the same album by another album artist is an album of its own,
// and a row without an album gets its track's values only.
TEST(CliReplayGain, AlbumValuesAreTheAlbumsOutputsMeasuredTogether) {
    TempDir home;
    struct Source {
        const char* name;
        const char* signal;
        std::vector<std::string> tags;
    };
    const Source sources[] = {
        {"quiet.flac",
         "aevalsrc=0.06*sin(2*PI*440*t)|0.06*sin(2*PI*440*t):s=44100:d=5",
         {"-metadata", "artist=X", "-metadata", "album=A"}},
        {"loud.flac",
         "anoisesrc=color=pink:amplitude=0.6:seed=4:r=44100:d=8",
         {"-metadata", "artist=Y", "-metadata", "album_artist=X", "-metadata", "album=A"}},
        {"other.flac",
         "anoisesrc=color=pink:amplitude=0.2:seed=5:r=44100:d=5",
         {"-metadata", "artist=X", "-metadata", "album_artist=Z", "-metadata", "album=A"}},
        {"single.flac",
         "anoisesrc=color=white:amplitude=0.1:seed=6:r=44100:d=5",
         {"-metadata", "artist=X"}},
    };
    std::vector<std::string> files;
    for (const Source& s : sources) {
        std::vector<std::string> args = {"-ac", "2"};
        args.insert(args.end(), s.tags.begin(), s.tags.end());
        generate(home / s.name, s.signal, args);
        files.push_back((home / s.name).string());
    }
    for (const char* format : {"flac", "opus"}) {
        SCOPED_TRACE(format);
        const fs::path out = home / format;
        std::vector<std::string> args = {"convert", "--to", format,  "--replaygain", "album",
                                         "-j",      "2",    "--out", out.string()};
        args.insert(args.end(), files.begin(), files.end());
        const CommandResult r = run(cliCommand(home, args));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto output = [&](const std::string& stem) { return out / (stem + "." + format); };
        const fs::path joined = home / (std::string("joined-") + format + ".wav");
        const CommandResult join =
            run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", output("quiet").string(), "-i",
                 output("loud").string(), "-filter_complex", "[0:a][1:a]concat=n=2:v=0:a=1", "-c:a",
                 "pcm_f32le", joined.string()});
        ASSERT_EQ(join.exitCode, 0) << join.err;
        const FfmpegLoudness album = loudnessWithFfmpeg(joined);
        const FfmpegLoudness other = loudnessWithFfmpeg(output("other"));

        const std::string quiet = gainTagsWithMutagen(output("quiet"));
        const std::string loud = gainTagsWithMutagen(output("loud"));
        const std::string alone = gainTagsWithMutagen(output("other"));
        const std::string single = gainTagsWithMutagen(output("single"));
        if (std::string(format) == "opus") {
            const std::string gain = gainTag(quiet, "R128_ALBUM_GAIN");
            ASSERT_FALSE(gain.empty()) << quiet;
            EXPECT_EQ(gain, gainTag(loud, "R128_ALBUM_GAIN"));
            EXPECT_NEAR(std::stoi(gain) / 256.0, -23.0 - album.integrated, 0.15);
            EXPECT_NEAR(std::stoi(gainTag(alone, "R128_ALBUM_GAIN")) / 256.0,
                        -23.0 - other.integrated, 0.15);
            EXPECT_EQ(gainTag(single, "R128_ALBUM_GAIN"), "") << single;
            EXPECT_NE(gainTag(single, "R128_TRACK_GAIN"), "") << single;
            continue;
        }
        const std::string gain = gainTag(quiet, "REPLAYGAIN_ALBUM_GAIN");
        ASSERT_TRUE(gain.ends_with(" dB")) << quiet;
        EXPECT_EQ(gain, gainTag(loud, "REPLAYGAIN_ALBUM_GAIN"));
        EXPECT_NEAR(std::stod(gain), -18.0 - album.integrated, 0.15);
        // The album's peak is its loudest song's.
        EXPECT_EQ(gainTag(quiet, "REPLAYGAIN_ALBUM_PEAK"), gainTag(loud, "REPLAYGAIN_TRACK_PEAK"));
        EXPECT_EQ(gainTag(loud, "REPLAYGAIN_ALBUM_PEAK"), gainTag(loud, "REPLAYGAIN_TRACK_PEAK"));
        // Neither song's own gain: the quiet one counts, less than the loud one.
        EXPECT_GT(std::stod(gainTag(quiet, "REPLAYGAIN_TRACK_GAIN")) - std::stod(gain), 3.0);
        EXPECT_GT(std::stod(gain) - std::stod(gainTag(loud, "REPLAYGAIN_TRACK_GAIN")), 0.5);
        EXPECT_NEAR(std::stod(gainTag(alone, "REPLAYGAIN_ALBUM_GAIN")), -18.0 - other.integrated,
                    0.15);
        EXPECT_EQ(gainTag(single, "REPLAYGAIN_ALBUM_GAIN"), "") << single;
        EXPECT_NE(gainTag(single, "REPLAYGAIN_TRACK_GAIN"), "") << single;
        // The rewrite kept the row's other tags.
        std::string albumTag;
        for (const auto& [key, value] : probe(output("loud"))) {
            if (key == "TAG:ALBUM" || key == "TAG:album") {
                albumTag = value;
            }
        }
        EXPECT_EQ(albumTag, "A");
    }
}
