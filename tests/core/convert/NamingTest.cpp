/*
 * Tests how output names are chosen once a name is taken. A repeated source gets "_1". Numbering
 * starts from the title's text before its first dot. A free number is still found past one hundred
 * existing files, and no file is replaced.
 */
#include <gtest/gtest.h>

#include "ConvertFixture.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

TEST(ChooseOutputFile, NumbersTakenNames) {
    ConvertFixture f;
    const fs::path song = f.dir / "Song.wav";
    writeToneWav(song, 8000, 1, 0.5);
    const fs::path dotted = f.dir / "a.b.c.wav";
    writeToneWav(dotted, 8000, 1, 0.5);
    // Each file is added twice, so the second row of each needs a numbered name.
    f.jobs().addFiles({song.string(), song.string(), dotted.string(), dotted.string()});
    f.convertTo(kFormatMp3);
    EXPECT_TRUE(fs::exists(f.out("Song.mp3")));
    EXPECT_TRUE(fs::exists(f.out("Song_1.mp3")));
    // The title "a.b.c.wav" gives "a.b.c.mp3", and then numbers from before its first dot.
    EXPECT_TRUE(fs::exists(f.out("a.b.c.mp3")));
    EXPECT_TRUE(fs::exists(f.out("a_1.mp3")));
}

TEST(ChooseOutputFile, NeverReplacesAFileEvenPastOneHundred) {
    ConvertFixture f;
    const fs::path song = f.dir / "Song.wav";
    writeToneWav(song, 8000, 1, 0.5);
    f.jobs().addFiles({song.string()});
    f.converter().setOutputFolder((f.dir / "out").string() + "/");
    fs::create_directories(f.dir / "out");
    // Song.ogg and Song_1 to Song_100 already exist, so Song_101 is the first free name.
    writeFile(f.out("Song.ogg"), "mine");
    for (int n = 1; n <= 100; ++n) {
        writeFile(f.out("Song_" + std::to_string(n) + ".ogg"), "mine");
    }
    EXPECT_EQ(f.converter().ChooseOutputFile(0, ".ogg"), f.out("Song_101.ogg").string());
    // Everything from the first dot is replaced: "Mr. Blue" gives "Mr.mp3".
    EXPECT_EQ(replaceTitleExtension("Mr. Blue", ".mp3"), "Mr.mp3");
    EXPECT_EQ(replaceTitleExtension("Blue", ".mp3"), "Blue.mp3");
}
