/*
 * Table-driven checks of the job list's text helpers: playing times from milliseconds, sizes in
 * mebibytes, titles made safe for file names, and extension classes. Each expectation streams its
 * input into the failure message.
 */
#include "joblist/JobTexts.h"

#include <gtest/gtest.h>

using namespace varnel;

TEST(JobTexts, PlayingTime) {
    // Milliseconds are truncated to whole seconds (999 gives 00:00:00, 59999 gives 00:00:59), and
    // hours may exceed two digits: 360000000 ms is 100 hours.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "00:00:00"},     {999, "00:00:00"},        {3723000, "01:02:03"},
        {59999, "00:00:59"}, {360000000, "100:00:00"}, {60000, "00:01:00"},
    };
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(formatPlayingTime(ms), text) << ms;
    }
}

TEST(JobTexts, SizeInMebibytes) {
    // 3690987 / 1048576 is about 3.51999, which rounds to 3.52; 104857600000 bytes is 100000 MB,
    // expected in exponent form.
    const std::pair<std::uintmax_t, const char*> cases[] = {
        {0, "0.00MB"},
        {1048576, "1.00MB"},
        {3690987, "3.52MB"},
        {104857600000ull, "1.0000E+05MB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(sizeText(bytes), text) << bytes;
    }
}

// The characters *?|:"/\<> are dropped and non-ASCII letters kept; captionForTitle both trims and
// strips, so a title of only such characters and blanks yields an empty caption.
TEST(JobTexts, FileNameSafeTitles) {
    EXPECT_EQ(makeFileNameSafe("AC/DC: Live"), "ACDC Live");
    EXPECT_EQ(makeFileNameSafe("*?|:\"/\\<>"), "");
    EXPECT_EQ(makeFileNameSafe("Motörhead <Ace>"), "Motörhead Ace");
    EXPECT_EQ(trimBlanksAndControls(" \t Song\x01 \n"), "Song");
    EXPECT_EQ(trimBlanksAndControls("東京 "), "東京");
    EXPECT_EQ(captionForTitle("  AC/DC: Live "), "ACDC Live");
    EXPECT_EQ(captionForTitle(" :/ \t"), "");
}

// Only the suffix after the last dot counts, lowercased, and a path without a dot gives an empty
// extension.
TEST(JobTexts, ExtensionClasses) {
    EXPECT_EQ(lowerExtension("/x/clip.AVI"), ".avi");
    EXPECT_EQ(lowerExtension("/x/a.b.c.WAV"), ".wav");
    EXPECT_EQ(lowerExtension("/x/noext"), "");
    EXPECT_TRUE(isAudioExtension(".dsp"));
    EXPECT_FALSE(isAudioExtension(".mp2"));
    EXPECT_TRUE(isFolderExtension(".rmvb"));
    EXPECT_FALSE(isFolderExtension(".raw"));
    EXPECT_TRUE(isTaggedExtension(".wma"));
    EXPECT_FALSE(isTaggedExtension(".wav"));
}
