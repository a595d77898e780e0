/*
 * Checks how BatchConverter names outputs from tag patterns and what it does with a file already
 * at that name under each ExistingPolicy. It also checks that an output never overwrites a source
 * or escapes the output folder through a link, and that a stop leaves an older output whole. The
 * helpers make a tagged FLAC with ffmpeg, set file times with touch, and build an OutputNaming.
 * Every case runs in a fresh ConvertFixture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ConvertFixture.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// Makes a 0.5 s FLAC whose artist "AC/DC" contains a slash. The parent folders are created first.
fs::path taggedFlac(const fs::path& file) {
    fs::create_directories(file.parent_path());
    ffmpegTone(file, 0.5,
               {"-c:a", "flac", "-metadata", "title=Song", "-metadata", "artist=AC/DC", "-metadata",
                "album=Live", "-metadata", "track=3"});
    return file;
}

void setTime(const fs::path& file, const std::string& when) {
    // touch -d sets the time, and -h acts on a link itself rather than its target.
    ASSERT_EQ(run({"touch", "-h", "-d", when, file.string()}).exitCode, 0);
}

OutputNaming naming(const char* pattern, ExistingPolicy existing) {
    return OutputNaming{NamePattern(pattern), existing};
}

}  // namespace

TEST(OutputNaming, PatternMakesFoldersFromTags) {
    ConvertFixture f;
    const fs::path source = taggedFlac(f.dir / "src" / "a.flac");
    // The same source is added twice, so both rows resolve to the same name and New must add _1 to
    // the second.
    f.jobs().addFiles({source.string(), source.string()});
    f.converter().setNamingSource(
        [] { return naming("{artist}/{album}/{track:02} - {title}", ExistingPolicy::New); });
    f.convertTo(kFormatMp3);
    // "AC/DC" ends up as the folder ACDC, so a slash inside a tag value makes no extra folder;
    // only the pattern's own slashes do. {track:02} turns 3 into 03.
    const fs::path folder = f.dir / "out" / "ACDC" / "Live";
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string>{"03 - Song.mp3", "03 - Song_1.mp3"}));
    EXPECT_EQ(probe(folder / "03 - Song.mp3")["TAG:title"], "Song");
}

TEST(OutputNaming, TakenNamesByPolicy) {
    const struct Case {
        ExistingPolicy policy;
        const char* outputTime;  // empty: no output there before
        const char* status;
        bool replaced;
        std::vector<std::string> entries;
    } cases[] = {
        {ExistingPolicy::New, "2000-01-01", "Finish", false, {"Song.ogg", "Song_1.ogg"}},
        {ExistingPolicy::Skip, "2000-01-01", "Skipped", false, {"Song.ogg"}},
        {ExistingPolicy::Skip, "", "Finish", true, {"Song.ogg"}},
        {ExistingPolicy::ReplaceOlder, "2000-01-01", "Finish", true, {"Song.ogg"}},
        {ExistingPolicy::ReplaceOlder, "2030-01-01", "Skipped", false, {"Song.ogg"}},
        {ExistingPolicy::ReplaceOlder, "", "Finish", true, {"Song.ogg"}},
    };
    // The source is dated 2010. ReplaceOlder replaces an output dated 2000 and skips one dated
    // 2030. Skip keeps any existing file. New writes Song_1 beside it. With no earlier output,
    // every policy simply writes.
    for (const Case& c : cases) {
        // Each case runs with one and with two jobs, and the outcome must be the same either way.
        for (const int jobs : {1, 2}) {
            SCOPED_TRACE(std::string(existingPolicyName(c.policy)) + " " + c.outputTime + " jobs " +
                         std::to_string(jobs));
            ConvertFixture f;
            const fs::path source = taggedFlac(f.dir / "src" / "a.flac");
            setTime(source, "2010-01-01");
            const fs::path output = f.out("AC/Song.ogg");
            // An empty outputTime means no file is placed at the output name beforehand.
            if (*c.outputTime != '\0') {
                fs::create_directories(output.parent_path());
                writeFile(output, "an older output");
                ::chmod(output.c_str(), 0640);
                setTime(output, c.outputTime);
            }
            f.jobs().addFiles({source.string()});
            const ExistingPolicy policy = c.policy;
            f.converter().setNamingSource([policy] { return naming("AC/{title}", policy); });
            f.converter().setJobs(jobs);
            f.convertTo(kFormatOgg);
            EXPECT_EQ(f.jobs().row(0).status, c.status);
            EXPECT_EQ(entriesOf(output.parent_path()), c.entries);
            if (c.replaced) {
                // A replaced output must really be the new Vorbis encode, not the placeholder
                // text.
                EXPECT_EQ(probe(output)["codec_name"], "vorbis");
            } else {
                EXPECT_EQ(readFile(output), "an older output");
            }
            if (*c.outputTime != '\0') {
                struct stat status {};
                ASSERT_EQ(::stat(output.c_str(), &status), 0);
                EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file's permissions";
            }
        }
    }
}

TEST(OutputNaming, NeverReplacesASourceOrLeavesTheOutputFolder) {
    ConvertFixture f;
    // Converting a folder into itself: the output of one row's name is a source.
    const fs::path folder = f.dir / "music";
    const fs::path source = taggedFlac(folder / "a.flac");
    ffmpegTone(folder / "b.ogg", 0.5, {"-c:a", "libvorbis"});
    setTime(folder / "b.ogg", "2000-01-01");
    const std::string before = readFile(folder / "b.ogg");
    f.jobs().addFiles({source.string(), (folder / "b.ogg").string()});
    f.converter().setOutputFolder(folder.string());
    // With keepGoing the second row still runs after the first one fails, so two failures are
    // collected.
    f.converter().setKeepGoing(true);
    // Both rows are named b: the first one's output would be the second one's source.
    f.converter().setNamingSource([] { return naming("b", ExistingPolicy::ReplaceOlder); });
    f.convertTo(kFormatOgg);
    // b.ogg is dated 2000, older than the new output would be, so ReplaceOlder alone would
    // overwrite it. Only the source guard can stop it.
    EXPECT_EQ(f.jobs().row(0).status, kStatusFailed);
    ASSERT_EQ(f.converter().failures().size(), 2u);
    EXPECT_NE(std::string(f.converter().failures()[0].what()).find("it is a source of this run"),
              std::string::npos)
        << f.converter().failures()[0].what();
    // The source's bytes must be exactly as they were before the run.
    EXPECT_EQ(readFile(folder / "b.ogg"), before);

    // A link among the output's folders that leads elsewhere is not followed.
    ConvertFixture g;
    fs::create_directories(g.dir / "elsewhere");
    fs::create_directories(g.dir / "out");
    // out/ACDC is a directory link to elsewhere, and {artist}/{title} resolves to ACDC/Song, which
    // goes through it.
    fs::create_directory_symlink(g.dir / "elsewhere", g.dir / "out" / "ACDC");
    g.jobs().addFiles({taggedFlac(g.dir / "src" / "a.flac").string()});
    g.converter().setKeepGoing(true);
    g.converter().setNamingSource([] { return naming("{artist}/{title}", ExistingPolicy::New); });
    g.convertTo(kFormatOgg);
    EXPECT_EQ(g.jobs().row(0).status, kStatusFailed);
    ASSERT_EQ(g.converter().failures().size(), 1u);
    EXPECT_NE(std::string(g.converter().failures()[0].what()).find("outside the output folder"),
              std::string::npos)
        << g.converter().failures()[0].what();
    // The refusal must come before anything is written through the link.
    EXPECT_TRUE(fs::is_empty(g.dir / "elsewhere"));
}

TEST(OutputNaming, AStopKeepsTheOlderOutputWholeInsteadOfReplacingIt) {
    ConvertFixture f;
    const fs::path source = f.dir / "src" / "long.wav";
    fs::create_directories(source.parent_path());
    // A 20 s source gives many blocks, so the stop lands well before the end.
    writeToneWav(source, 44100, 2, 20.0);
    fs::create_directories(f.dir / "out");
    writeFile(f.out("long.ogg"), "the older output");
    setTime(f.out("long.ogg"), "2000-01-01");
    f.jobs().addFiles({source.string()});
    f.converter().setNamingSource([] { return naming("{title}", ExistingPolicy::ReplaceOlder); });
    // Stops after the first progress value above zero.
    f.onProgress = [&](int value) {
        if (value > 0) {
            f.converter().StopConverting();
        }
    };
    f.convertTo(kFormatOgg);
    EXPECT_EQ(f.jobs().row(0).status, kStatusStopped);
    // Only the older file is left: no temporary or partial output remains beside it.
    EXPECT_EQ(entriesOf(f.dir / "out"), std::vector<std::string>{"long.ogg"});
    EXPECT_EQ(readFile(f.out("long.ogg")), "the older output");
}
