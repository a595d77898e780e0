/*
 * Tests the mirror manifest and output removal in LibrarySync. Names holding tabs and newlines
 * survive a write and read. Entries whose paths leave either tree, or whose fields are malformed,
 * are dropped. A wrong header throws FileError. removeOutput deletes a file only when its time and
 * size match the entry and its path does not pass through a link, and it prunes folders left
 * empty.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/Error.h"
#include "convert/LibrarySync.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

TEST(MirrorManifest, KeepsAnyNameAndTakesNothingThatLeavesTheMirror) {
    TempDir dir;
    const fs::path mirror = dir / "mirror";
    fs::create_directories(mirror / "a");
    writeFile(mirror / "a" / "x\ty\n.mp3", "made");
    MirrorManifest manifest;
    // The names hold a tab, a newline and a backslash, and the round trip must keep them exactly.
    manifest["a/x\ty\n.mp3"] = MirrorEntry{"a\\b/x\ty\n.flac", "a/x\ty\n.mp3", 1, 2, 3, 4};
    writeManifest(mirror, manifest);
    EXPECT_EQ(readManifest(mirror), manifest);

    // A manifest written by someone else: only entries that stay inside both trees count.
    writeFile(manifestPath(mirror),
              "varnel-mirror 1\n"
              "s.flac\t../outside.mp3\t1\t1\t1\t1\n"
              "s.flac\t/etc/passwd\t1\t1\t1\t1\n"
              "../s.flac\tok.mp3\t1\t1\t1\t1\n"
              "s.flac\ta/./b.mp3\t1\t1\t1\t1\n"
              "s.flac\tok.mp3\t1\tx\t1\t1\n"
              "s.flac\tok.mp3\t1\t1\t1\n"
              "s.flac\tok.mp3\t1\t1\t1\t99999999999999999999\n"
              "s.flac\tok.mp3\t1\t1\t9700000000000000001\t1\n"
              "s.flac\tgood.mp3\t1\t2\t3\t4\n");
    const MirrorManifest read = readManifest(mirror);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.begin()->first, "good.mp3");
    writeFile(manifestPath(mirror), "something else\n");
    EXPECT_THROW(readManifest(mirror), FileError);

    // Removed only while it is the file the mirror made, and never through a link.
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    writeFile(outside / "y.mp3", "not ours");
    fs::create_directory_symlink(outside, mirror / "link");
    std::int64_t time = 0;
    std::int64_t size = 0;
    ASSERT_TRUE(fileStamp(outside / "y.mp3", time, size));
    // The stamp matches, but the path goes through the link, so the file outside stays.
    EXPECT_FALSE(removeOutput(mirror, MirrorEntry{"s", "link/y.mp3", 0, 0, time, size}));
    EXPECT_TRUE(fs::exists(outside / "y.mp3"));
    ASSERT_TRUE(fileStamp(mirror / "a" / "x\ty\n.mp3", time, size));
    // A size one byte off means a file other than the one the mirror made.
    EXPECT_FALSE(removeOutput(mirror, MirrorEntry{"s", "a/x\ty\n.mp3", 0, 0, time, size + 1}));
    EXPECT_TRUE(removeOutput(mirror, MirrorEntry{"s", "a/x\ty\n.mp3", 0, 0, time, size}));
    // The emptied folder a is removed too, but the mirror root is kept.
    EXPECT_FALSE(fs::exists(mirror / "a"));
    EXPECT_TRUE(fs::exists(mirror));
}
