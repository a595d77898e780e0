/*
 * Runs the command-line program as a child process against libraries built in a temporary home,
 * and checks what convert and sync print and leave on disk. Sources are short tagged FLAC files or
 * long WAV tones, made through the test-support helpers, and outputs are judged by their relative
 * file tree from treeOf and by probe fields. Runs that finish go through cliCommand and run. Runs
 * that are killed or interrupted use CliChild, and the test waits for 64 KiB to reach the watched
 * folder so the signal lands during conversion.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "CliChild.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace varnel::test;

namespace {

// Creates the parent folders first, so nested library paths such as x/y exist before the
// half-second tone is written there; empty title or artist strings are passed through as empty
// tags.
void taggedFlac(const fs::path& file, const std::string& title, const std::string& artist) {
    fs::create_directories(file.parent_path());
    ffmpegTone(file, 0.5,
               {"-c:a", "flac", "-metadata", "title=" + title, "-metadata", "artist=" + artist});
}

// The files below a folder, as relative paths, sorted.
std::vector<std::string> treeOf(const fs::path& folder) {
    std::vector<std::string> files;
    // Directories are skipped, so an emptied mirror folder can only show up by its absence from
    // the expected list.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            files.push_back(fs::relative(entry.path(), folder).string());
        }
    }
    // Sorting makes comparisons independent of the directory iteration order, which the filesystem
    // library does not fix.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(ConvertNames, DryRunShowsTheTreeThatTheRunThenWrites) {
    TempDir home;
    const fs::path lib = home / "lib";
    taggedFlac(lib / "x" / "a.flac", "One", "AC/DC");
    taggedFlac(lib / "x" / "y" / "b.flac", "", "");
    const fs::path out = home / "out";
    const std::vector<std::string> args = {
        "convert",    "--to",        "ogg",    "--out",
        out.string(), "--recursive", "--name", "{artist}/{folder}/{title}",
        lib.string()};
    std::vector<std::string> dry = args;
    // The flag goes right after "convert" so that the subcommand stays the first argument.
    dry.insert(dry.begin() + 1, "--dry-run");
    const CommandResult plan = run(cliCommand(home, dry));
    ASSERT_EQ(plan.exitCode, 0) << plan.err;
    // The plan implies the naming rules: "AC/DC" becomes the single folder "ACDC", and empty tags
    // fall back to "Unknown Artist" and the file stem "b". {folder} carries the source's subfolder
    // below the library, "x" or "x/y".
    EXPECT_EQ(plan.out, (lib / "x" / "a.flac").string() + " \u2192 " +
                            (out / "ACDC" / "x" / "One.ogg").string() + "\n" +
                            (lib / "x" / "y" / "b.flac").string() + " \u2192 " +
                            (out / "Unknown Artist" / "x" / "y" / "b.ogg").string() + "\n");
    // A dry run prints the plan but creates not even the output folder.
    EXPECT_FALSE(fs::exists(out));

    const CommandResult r = run(cliCommand(home, args));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(treeOf(out),
              (std::vector<std::string>{"ACDC/x/One.ogg", "Unknown Artist/x/y/b.ogg"}));

    // A second run with skip converts nothing and says so; a bad pattern names its place.
    std::vector<std::string> again = args;
    again.insert(again.begin() + 1, {"--existing", "skip"});
    const CommandResult skipped = run(cliCommand(home, again));
    EXPECT_EQ(skipped.exitCode, 0) << skipped.err;
    // No "Finish" line means that no row was converted on this run.
    EXPECT_EQ(skipped.out.find("Finish"), std::string::npos) << skipped.out;
    EXPECT_NE(skipped.out.find("Skipped\t" + (lib / "x" / "a.flac").string()), std::string::npos);
    const CommandResult bad = run(cliCommand(
        home, {"convert", "--out", out.string(), "--name", "{artist}/{album", lib.string()}));
    EXPECT_EQ(bad.exitCode, 1);
    // The pattern "{artist}/{album" has its unclosed brace as its tenth character, so positions
    // are counted from 1.
    EXPECT_NE(bad.err.find("a \"{\" that is not closed at character 10"), std::string::npos)
        << bad.err;
}

TEST(ConvertNames, ReplaceOlderKilledMidwayLeavesTheOldOutputWhole) {
    TempDir home;
    const fs::path source = home / "long.wav";
    // A 120-second stereo tone keeps the conversion running long enough to be killed partway.
    writeToneWav(source, 44100, 2, 120.0);
    const fs::path out = home / "out";
    fs::create_directories(out);
    writeFile(out / "long.mp3", "the older output");
    // The old output is dated far in the past, so replace-older chooses to overwrite it.
    ASSERT_EQ(run({"touch", "-d", "2000-01-01", (out / "long.mp3").string()}).exitCode, 0);
    const std::vector<std::string> args = {"convert",       "--to",         "mp3",
                                           "--out",         out.string(),   "--existing",
                                           "replace-older", source.string()};
    {
        CliChild doomed(home, args, "doomed");
        ASSERT_TRUE(doomed.waitForOutput(out, 64 * 1024));
        ::kill(doomed.pid(), SIGKILL);
        // A child killed by a signal is reported shell-style as 128 plus the signal number, here
        // 137.
        EXPECT_EQ(doomed.wait(), 128 + SIGKILL);
    }
    // The killed run left no second file in the folder and did not alter the old one.
    EXPECT_EQ(treeOf(out), std::vector<std::string>{"long.mp3"});
    EXPECT_EQ(readFile(out / "long.mp3"), "the older output");

    const CommandResult r = run(cliCommand(home, args));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(treeOf(out), std::vector<std::string>{"long.mp3"});
    // The uninterrupted run replaces the old output with the full 120 seconds, within 0.2 s.
    EXPECT_NEAR(std::stod(probe(out / "long.mp3")["format_duration"]), 120.0, 0.2);
}

TEST(SyncCommand, ConvertsOnlyWhatChangedAndDeletesOnlyItsOwnOutputs) {
    TempDir home;
    const fs::path lib = home / "lib";
    const fs::path out = home / "out";
    taggedFlac(lib / "A" / "one.flac", "One", "X");
    taggedFlac(lib / "A" / "two.flac", "Two", "X");
    taggedFlac(lib / "B" / "three.flac", "Three", "Y");
    writeFile(lib / "A" / "cover.jpg", "a picture");
    const auto sync = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"sync", "--to", "ogg", "-j", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {lib.string(), out.string()});
        return run(cliCommand(home, args));
    };
    const std::vector<std::string> mirrored = {".varnel-manifest", "A/cover.jpg", "A/one.ogg",
                                               "A/two.ogg", "B/three.ogg"};

    CommandResult r = sync({});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only a run that copies covers adds the "covers copied" count, as the later summaries show.
    EXPECT_EQ(r.out, "converted 3, skipped 0, failed 0, covers copied 1\n");
    EXPECT_EQ(treeOf(out), mirrored);
    EXPECT_EQ(probe(out / "A" / "one.ogg")["TAG:Title"], "One");

    r = sync({});
    EXPECT_EQ(r.out, "converted 0, skipped 3, failed 0\n") << r.err;

    // Touching the source makes it newer than its output, so exactly one of the three files is
    // converted again.
    ASSERT_EQ(run({"touch", (lib / "A" / "two.flac").string()}).exitCode, 0);
    r = sync({});
    EXPECT_EQ(r.out, "converted 1, skipped 2, failed 0\n") << r.err;

    // A file of the user's in the mirror, and one beside it, are never the sync's to remove.
    writeFile(out / "B" / "mine.ogg", "mine");
    writeFile(home / "three.ogg", "outside");
    fs::remove(lib / "B" / "three.flac");
    r = sync({"--dry-run", "--delete"});
    EXPECT_NE(r.out.find("delete\t" + (out / "B" / "three.ogg").string() + "\n"), std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(out / "B" / "three.ogg"));
    r = sync({"--delete"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only three.ogg, whose source is gone, is removed; mine.ogg was not written by the sync and
    // stays.
    EXPECT_EQ(r.out, "converted 0, skipped 2, failed 0, removed 1\n");
    EXPECT_EQ(treeOf(out), (std::vector<std::string>{".varnel-manifest", "A/cover.jpg", "A/one.ogg",
                                                     "A/two.ogg", "B/mine.ogg"}));
    EXPECT_EQ(readFile(home / "three.ogg"), "outside");

    // The folder left empty goes; a mirror inside its library is left out of the walk.
    fs::remove(out / "B" / "mine.ogg");
    fs::remove_all(lib / "A");
    r = sync({"--delete"});
    // With the A sources deleted and mine.ogg gone, both mirror folders are emptied and removed,
    // leaving only the manifest.
    EXPECT_EQ(treeOf(out), std::vector<std::string>{".varnel-manifest"});
    EXPECT_FALSE(fs::exists(out / "A"));
    const CommandResult inside =
        run(cliCommand(home, {"sync", lib.string(), (lib / "x").string()}));
    EXPECT_EQ(inside.exitCode, 0) << inside.err;
    const CommandResult around =
        run(cliCommand(home, {"sync", lib.string(), home.path().string()}));
    // A mirror that contains its library is refused with exit code 1.
    EXPECT_EQ(around.exitCode, 1);
    EXPECT_NE(around.err.find("a mirror goes beside its library"), std::string::npos) << around.err;
}

TEST(SyncCommand, ASecondSyncIntoTheSameMirrorIsRefusedWhileTheFirstRuns) {
    TempDir home;
    const fs::path lib = home / "lib";
    fs::create_directories(lib);
    writeToneWav(lib / "long.wav", 44100, 2, 120.0);
    const fs::path out = home / "out";
    CliChild first(home, {"sync", "--to", "mp3", lib.string(), out.string()}, "first");
    // The second sync starts only once the first has 64 KiB in the mirror, so the first is sure to
    // be writing.
    ASSERT_TRUE(first.waitForOutput(out, 64 * 1024));
    const CommandResult second =
        run(cliCommand(home, {"sync", "--to", "mp3", lib.string(), out.string()}));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("another sync is writing into this folder"), std::string::npos)
        << second.err;
    ::kill(first.pid(), SIGINT);
    // SIGINT ends the first run with 130, that is 128 plus 2.
    EXPECT_EQ(first.wait(), 130);
    // Stopped midway: the cut output is not taken for a mirrored one.
    const CommandResult again =
        run(cliCommand(home, {"sync", "--to", "mp3", lib.string(), out.string()}));
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // The rerun converts the file again instead of skipping it, so the partial output was not
    // recorded as mirrored.
    EXPECT_EQ(again.out, "converted 1, skipped 0, failed 0\n");
    EXPECT_NEAR(std::stod(probe(out / "long.mp3")["format_duration"]), 120.0, 0.2);
}
