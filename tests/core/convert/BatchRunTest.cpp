/*
 * Builds a set of short sources (tagged MP3, Ogg and WMA, an untagged WAV, raw OKI ADPCM and two
 * videos) and converts them through the converter fixture into every output format, probing each
 * output for its length and tags. Other tests stop a row during its first block or while a video
 * is rendering, or remove a source after it was listed. They check the row statuses, what is left
 * in the output and temp folders, and that the converter ends idle with its last progress value at
 * 0. Jobs are always listed with addFiles before convertTo starts the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ConvertFixture.h"
#include "joblist/JobTexts.h"
#include "media/video/TVideoEdit.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// The tags written into the tagged sources; the non-ASCII artist and album must come back
// unchanged from each format's tags.
const std::vector<std::string> kTags = {
    "-metadata",      "title=Night Drive", "-metadata", "artist=Motörhead", "-metadata",
    "album=東京事変", "-metadata",         "date=1999", "-metadata",        "genre=Rock"};

// args is taken by value, so the caller's list is copied and then extended; it joins codec options
// with kTags.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Keys are lowercased before the match, so a field such as TAG:TITLE is found for the name
// "title". A missing tag gives "", which fails the comparison it is used in.
std::string tag(std::map<std::string, std::string>& fields, std::string name) {
    for (const auto& [key, value] : fields) {
        std::string lower = key;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower == "tag:" + name) {
            return value;
        }
    }
    return "";
}

// The two vectors run in parallel: tagged[i] says whether paths[i] was written with kTags, and
// only those rows have their tags checked.
struct Sources {
    std::vector<std::string> paths;
    std::vector<bool> tagged;
};

Sources makeSources(const fs::path& dir) {
    Sources s;
    auto add = [&](const fs::path& p, bool tagged) {
        s.paths.push_back(p.string());
        s.tagged.push_back(tagged);
    };
    // Every source lasts 2 s, which is the length each output is checked against.
    ffmpegTone(dir / "a.mp3", 2.0, with({"-c:a", "libmp3lame", "-id3v2_version", "3"}, kTags));
    add(dir / "a.mp3", true);
    ffmpegTone(dir / "b.ogg", 2.0, with({"-c:a", "libvorbis"}, kTags));
    add(dir / "b.ogg", true);
    ffmpegTone(dir / "c.wma", 2.0, with({"-c:a", "wmav2"}, kTags));
    add(dir / "c.wma", true);
    writeToneWav(dir / "d.wav", 22050, 1, 2.0);
    add(dir / "d.wav", false);
    // Any bytes are OKI ADPCM: 8000 bytes are 16000 samples, two seconds at 8 kHz.
    std::string vox(8000, '\0');
    for (std::size_t i = 0; i < vox.size(); ++i) {
        vox[i] = static_cast<char>((i * 37) & 0x77);
    }
    writeFile(dir / "e.vox", vox);
    add(dir / "e.vox", false);
    ffmpegVideo(dir / "f.avi", 2.0, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    add(dir / "f.avi", false);
    ffmpegVideo(dir / "g.rm", 2.0, {"-c:v", "rv10", "-c:a", "ac3", "-b:a", "64k"});
    add(dir / "g.rm", false);
    return s;
}

}  // namespace

TEST(BatchRun, EverySourceIntoEveryFormat) {
    TempDir sourceDir;
    const Sources sources = makeSources(sourceDir.path());
    // A fresh fixture for each format, so each run has its own output and temp folders.
    for (const OutputFormatInfo& info : kOutputFormats) {
        const int format = info.index;
        const std::string extension(info.extension);
        SCOPED_TRACE(extension);
        ConvertFixture f;
        f.jobs().addFiles(sources.paths);
        // If a source was not listed, the first message the fixture collected says why.
        ASSERT_EQ(f.jobs().count(), static_cast<int>(sources.paths.size())) << f.messages[0];
        // The bytes of every source are read before the run so they can be compared after it.
        std::vector<std::string> before;
        for (const auto& path : sources.paths) {
            before.push_back(readFile(path));
        }
        f.convertTo(format);
        // Sources are only ever read.
        for (std::size_t i = 0; i < sources.paths.size(); ++i) {
            EXPECT_TRUE(readFile(sources.paths[i]) == before[i]) << sources.paths[i];
        }
        for (int row = 0; row < f.jobs().count(); ++row) {
            SCOPED_TRACE(sources.paths[static_cast<std::size_t>(row)]);
            EXPECT_EQ(f.jobs().row(row).status, "Finish");
            // The output is named by the row's caption with its extension replaced by the
            // format's.
            const fs::path output =
                f.out(replaceTitleExtension(f.jobs().row(row).caption, extension));
            ASSERT_TRUE(fs::exists(output)) << output;
            auto fields = probe(output);
            ASSERT_EQ(fields.count("error"), 0u) << fields["error"];
            EXPECT_NEAR(std::stod(fields["format_duration"]), 2.0, 0.15);
            // Tags are checked only for sources written with kTags, and not in WAV or RM outputs.
            if (sources.tagged[static_cast<std::size_t>(row)] && format != kFormatWav &&
                format != kFormatRm) {
                EXPECT_EQ(tag(fields, "title"), "Night Drive");
                EXPECT_EQ(tag(fields, "artist"), "Motörhead");
                EXPECT_EQ(tag(fields, "album"), "東京事変");
                EXPECT_EQ(tag(fields, "genre"), "Rock");
                // When there is no date tag, the year is looked for under wm/year; only its first
                // four characters are compared, since a full date may be written.
                const std::string year =
                    tag(fields, "date").empty() ? tag(fields, "wm/year") : tag(fields, "date");
                EXPECT_EQ(year.substr(0, 4), "1999");
            }
        }
        // The temp folder may be missing or empty, but nothing may be left in it.
        EXPECT_TRUE(!fs::exists(f.temp()) || fs::is_empty(f.temp()));
        EXPECT_FALSE(f.converter().converting());
        // The last progress value is 0, so the bar is cleared at the end.
        EXPECT_EQ(f.progress.back(), 0);
    }
}

// Stop in FLAC, Opus and M4A: the blocks written make a whole, tagged file.
TEST(BatchRun, AStoppedRowOfTodaysFormatsIsWholeAndTagged) {
    TempDir sourceDir;
    const fs::path source = sourceDir / "long.mp3";
    ffmpegTone(source, 4.0, with({"-c:a", "libmp3lame", "-id3v2_version", "3"}, kTags));
    for (const int format : {kFormatFlac, kFormatOpus, kFormatM4a}) {
        const std::string extension = BatchConverter::outputExtension(format);
        SCOPED_TRACE(extension);
        ConvertFixture f;
        f.jobs().addFiles({source.string()});
        // A Stop on the first positive progress value ends the row after its first block.
        f.onProgress = [&](int value) {
            if (value > 0) {
                f.converter().StopConverting();
            }
        };
        f.convertTo(format);
        EXPECT_EQ(f.jobs().row(0).status, "Stopped");
        auto fields = probe(f.out("Night Drive" + extension));
        ASSERT_EQ(fields.count("error"), 0u) << fields["error"];
        // One block of 44100 frames.
        EXPECT_NEAR(std::stod(fields["format_duration"]), 1.0, 0.05);
        EXPECT_EQ(tag(fields, "title"), "Night Drive");
        // Only the stopped row's output is in the folder: no copy or part file is left.
        EXPECT_EQ(entriesOf(f.dir / "out"), std::vector<std::string>{"Night Drive" + extension});
    }
}

TEST(BatchRun, AStoppedRowKeepsWhatWasConvertedWithItsTagsAndSaysStopped) {
    TempDir sourceDir;
    const fs::path source = sourceDir / "long.mp3";
    ffmpegTone(source, 6.0, with({"-c:a", "libmp3lame", "-id3v2_version", "3"}, kTags));
    ConvertFixture f;
    // The same source twice: a second output would take the name with "_1", which is checked
    // below.
    f.jobs().addFiles({source.string(), source.string()});
    // A Stop made while the first block is shown is handled before the second.
    f.onProgress = [&](int value) {
        if (value > 0) {
            f.converter().StopConverting();
        }
    };
    f.convertTo(kFormatOgg);
    EXPECT_EQ(f.jobs().row(0).status, "Stopped");
    // The Stop in row 0 ends the run, so row 1 is never started.
    EXPECT_EQ(f.jobs().row(1).status, "Unconvert");
    auto fields = probe(f.out("Night Drive.ogg"));
    // An Ogg block is channels x rate frames: two seconds of stereo.
    EXPECT_NEAR(std::stod(fields["format_duration"]), 2.0, 0.05);
    EXPECT_EQ(tag(fields, "title"), "Night Drive");
    EXPECT_FALSE(fs::exists(f.out("Night Drive_1.ogg")));
}

TEST(BatchRun, ErrorEndsTheRunButLeavesTheProgramIdle) {
    TempDir sourceDir;
    const fs::path good = sourceDir / "good.wav";
    writeToneWav(good, 8000, 1, 1.0);
    ConvertFixture f;
    f.jobs().addFiles({good.string(), good.string(), good.string()});
    // The second source disappears after it was listed.
    const fs::path gone = sourceDir / "gone.wav";
    fs::copy_file(good, gone);
    // Rows count from 0: the vanished source, listed fourth, is row 3.
    f.jobs().addFiles({gone.string()});
    fs::remove(gone);
    f.jobs().addFiles({good.string()});
    try {
        f.convertTo(kFormatWav);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        // The error names the row it failed on and the missing file.
        EXPECT_EQ(e.row(), 3);
        EXPECT_NE(std::string(e.what()).find("gone.wav"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(f.converter().converting());
    EXPECT_EQ(f.progress.back(), 0);
    // Row 2, before the failure, finished; row 4, after it, was never started.
    EXPECT_EQ(f.jobs().row(2).status, "Finish");
    EXPECT_EQ(f.jobs().row(4).status, "Unconvert");
}

TEST(BatchRun, EmptyOutputFolderIsRefusedBeforeAnyRow) {
    TempDir sourceDir;
    writeToneWav(sourceDir / "a.wav", 8000, 1, 1.0);
    ConvertFixture f;
    f.jobs().addFiles({(sourceDir / "a.wav").string()});
    // An empty output folder makes convertTo throw before any row is touched, leaving row 0
    // Unconvert and the converter idle.
    f.converter().setOutputFolder("");
    EXPECT_THROW(f.convertTo(kFormatMp3), Error);
    EXPECT_EQ(f.jobs().row(0).status, "Unconvert");
    EXPECT_FALSE(f.converter().converting());
}

TEST(BatchRun, StopDuringExtractionEndsPromptlyWithNoOutput) {
    TempDir sourceDir;
    const fs::path video = sourceDir / "long.avi";
    // Long enough that the rendering cannot be over before the Stop.
    const CommandResult r = run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "sine=frequency=330:sample_rate=8000:duration=1200", "-c:a",
                                 "pcm_s16le", video.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each pair of row count (one, or two at once) and output format (MP3, RM) gets its own
    // fixture.
    for (const int jobs : {1, 2}) {
        for (const int format : {kFormatMp3, kFormatRm}) {
            SCOPED_TRACE("jobs " + std::to_string(jobs) + ", format " + std::to_string(format));
            ConvertFixture f;
            // With rows at once, every row is rendering when the Stop comes.
            for (int row = 0; row < jobs; ++row) {
                f.jobs().addFiles({video.string()});
            }
            // setJobs sets how many rows run at once.
            f.converter().setJobs(jobs);
            // Stop once the rendering has shown progress: it is under way.
            int renderingProgress = 0;
            // Only the first positive value triggers the Stop; later progress values are ignored.
            f.onProgress = [&](int value) {
                if (value > 0 && renderingProgress == 0) {
                    renderingProgress = value;
                    f.converter().StopConverting();
                }
            };
            f.convertTo(format);
            // The Stop must really have come during rendering, or the checks below prove nothing.
            ASSERT_GT(renderingProgress, 0);
            if (jobs == 1) {
                // The rendering was cancelled, not waited for or left running:
                // that is what makes the end prompt, however fast the machine.
                EXPECT_FALSE(f.session->videoEdit().isRendering());
                EXPECT_NE(f.session->videoEdit().lastError().find("was cancelled"),
                          std::string::npos)
                    << f.session->videoEdit().lastError();
            }
            // A row stopped before any output says so: none is left
            // "Converting" once the run is over.
            for (int row = 0; row < jobs; ++row) {
                EXPECT_EQ(f.jobs().row(row).status, kStatusStopped) << row;
            }
            // Neither the output folder nor the temp folder may hold anything after a stop during
            // extraction.
            EXPECT_TRUE(!fs::exists(f.dir / "out") || fs::is_empty(f.dir / "out"));
            EXPECT_TRUE(!fs::exists(f.temp()) || fs::is_empty(f.temp()));
        }
    }
}
