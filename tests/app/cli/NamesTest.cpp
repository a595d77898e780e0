#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "CliChild.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using namespace varnel::test;

namespace {

void taggedFlac(const fs::path& file, const std::string& title, const std::string& artist) {
    fs::create_directories(file.parent_path());
    ffmpegTone(file, 0.5,
               {"-c:a", "flac", "-metadata", "title=" + title, "-metadata", "artist=" + artist});
}

// The files below a folder, as relative paths, sorted.
std::vector<std::string> treeOf(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            files.push_back(fs::relative(entry.path(), folder).string());
        }
    }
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
    dry.insert(dry.begin() + 1, "--dry-run");
    const CommandResult plan = run(cliCommand(home, dry));
    ASSERT_EQ(plan.exitCode, 0) << plan.err;
    EXPECT_EQ(plan.out, (lib / "x" / "a.flac").string() + " \u2192 " +
                            (out / "ACDC" / "x" / "One.ogg").string() + "\n" +
                            (lib / "x" / "y" / "b.flac").string() + " \u2192 " +
                            (out / "Unknown Artist" / "x" / "y" / "b.ogg").string() + "\n");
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
    EXPECT_EQ(skipped.out.find("Finish"), std::string::npos) << skipped.out;
    EXPECT_NE(skipped.out.find("Skipped\t" + (lib / "x" / "a.flac").string()), std::string::npos);
    const CommandResult bad = run(cliCommand(
        home, {"convert", "--out", out.string(), "--name", "{artist}/{album", lib.string()}));
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("a \"{\" that is not closed at character 10"), std::string::npos)
        << bad.err;
}

TEST(ConvertNames, ReplaceOlderKilledMidwayLeavesTheOldOutputWhole) {
    TempDir home;
    const fs::path source = home / "long.wav";
    writeToneWav(source, 44100, 2, 120.0);
    const fs::path out = home / "out";
    fs::create_directories(out);
    writeFile(out / "long.mp3", "the older output");
    ASSERT_EQ(run({"touch", "-d", "2000-01-01", (out / "long.mp3").string()}).exitCode, 0);
    const std::vector<std::string> args = {"convert",       "--to",         "mp3",
                                           "--out",         out.string(),   "--existing",
                                           "replace-older", source.string()};
    {
        CliChild doomed(home, args, "doomed");
        ASSERT_TRUE(doomed.waitForOutput(out, 64 * 1024));
        ::kill(doomed.pid(), SIGKILL);
        EXPECT_EQ(doomed.wait(), 128 + SIGKILL);
    }
    EXPECT_EQ(treeOf(out), std::vector<std::string>{"long.mp3"});
    EXPECT_EQ(readFile(out / "long.mp3"), "the older output");

    const CommandResult r = run(cliCommand(home, args));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(treeOf(out), std::vector<std::string>{"long.mp3"});
    EXPECT_NEAR(std::stod(probe(out / "long.mp3")["format_duration"]), 120.0, 0.2);
}
