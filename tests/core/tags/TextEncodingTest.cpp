/*
 * Checks the UTF-8, UTF-16 and Latin-1 conversions: round trips, exact UTF-16 bytes, byte order
 * marks, replacement of bad input, and cutting on character boundaries.
 */
#include "tags/TextEncoding.h"

#include <gtest/gtest.h>

using namespace varnel::text;

TEST(TextEncoding, RoundTripsThroughEachEncoding) {
    const std::string texts[] = {"", "AC/DC", "Motörhead", "東京事変", "emoji 🎵 ok"};
    for (const std::string& t : texts) {
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(t)), t);
        EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(t, true), true), t);
    }
    EXPECT_TRUE(fitsLatin1("Motörhead"));
    EXPECT_FALSE(fitsLatin1("東京事変"));
    EXPECT_EQ(latin1ToUtf8(utf8ToLatin1("Motörhead")), "Motörhead");
}

TEST(TextEncoding, Utf16BytesAndByteOrderMarks) {
    // Without a byte order mark the output is little-endian: A is 41 00 and ö is F6 00.
    EXPECT_EQ(utf8ToUtf16("Aö"), std::string("A\0\xF6\0", 4));
    // U+1F3B5 is the surrogate pair D83C DFB5, each half written low byte first.
    EXPECT_EQ(utf8ToUtf16("🎵"), std::string("\x3C\xD8\xB5\xDF", 4));
    // The FE FF mark makes 00 41 read as big-endian "A".
    EXPECT_EQ(utf16ToUtf8(std::string("\xFE\xFF\0A", 4)), "A");
    EXPECT_EQ(utf16ToUtf8(std::string("\xFF\xFE"
                                      "A\0",
                                      4),
                          true),
              "A");
    // An unpaired surrogate and an odd last byte do not throw.
    EXPECT_EQ(utf16ToUtf8(std::string("\x3C\xD8"
                                      "A\0"
                                      "B",
                                      5)),
              "\xEF\xBF\xBD"
              "A");
}

TEST(TextEncoding, TruncatesOnCharacterBoundaries) {
    // 東 takes 3 bytes, so a limit of 5 keeps one character and 6 keeps both.
    EXPECT_EQ(truncateUtf8("東京", 5), "東");
    EXPECT_EQ(truncateUtf8("東京", 6), "東京");
    EXPECT_EQ(truncateUtf8("ab", 1), "a");
    // The stray FF and each byte of the cut sequence E6 9D become U+FFFD, EF BF BD.
    EXPECT_EQ(sanitizeUtf8("a\xFF"
                           "b\xE6\x9D"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
}
