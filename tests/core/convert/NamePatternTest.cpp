/*
 * Tests NamePattern in three ways. Patterns are expanded over tag sets into path parts. Bad
 * patterns are refused with a message naming the character where the fault lies. Existing-policy
 * names are turned into text and back. Every expanded case is checked twice: once as a joined
 * path, and once part by part against rules that hold for any input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Error.h"
#include "convert/NamePattern.h"

using namespace varnel;

namespace {

// Joins parts with "/" and adds no leading slash, so {"a","b"} gives "a/b" and an empty list gives
// "".
std::string joined(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        path += (path.empty() ? "" : "/") + part;
    }
    return path;
}

// Every field is filled, so each special tag set below changes only the one or two fields it is
// about.
AudioFileinfo fullTags() {
    AudioFileinfo info;
    info.Title = "Song";
    info.Artist = "Artist";
    info.AlbumArtist = "Various";
    info.Album = "Album";
    info.Year = "1999";
    info.Genre = "Rock";
    info.Track = "3";
    info.Disc = "2";
    return info;
}

}  // namespace

TEST(NamePattern, ExpandsPatternsOverTagSets) {
    const AudioFileinfo full = fullTags();
    const AudioFileinfo none;
    AudioFileinfo hostile = fullTags();
    hostile.Artist = "AC/DC";
    hostile.Album = "..";
    // The length 8 keeps the embedded NUL; the expected "ab..c" shows the NUL and both slashes
    // dropped, leaving a part that is not "..".
    hostile.Title = std::string("a\0b/../c", 8);
    AudioFileinfo longTitle = fullTags();
    // 300 bytes of two-byte characters: the cut may not split one.
    for (int i = 0; i < 150; ++i) {
        longTitle.Title += "é";
    }
    AudioFileinfo nonLatin = fullTags();
    nonLatin.Artist = "坂本龍一";
    nonLatin.Album = "Ελληνικά";
    nonLatin.Title = "Привет";
    AudioFileinfo blanks = fullTags();
    blanks.Artist = "   ";
    blanks.AlbumArtist = "";
    blanks.Track = "07";

    struct Case {
        const char* pattern;
        const AudioFileinfo* info;
        const char* path;
        const char* addedFrom;
        std::string expected;
    };
    // Each "é" is two bytes, so 250 bytes is exactly 125 characters and the expected cut ends on a
    // character boundary.
    const std::string cut = std::string(longTitle.Title).substr(0, 250);
    // Traces: "{track:02}" on "3" gives "03" and "{track:3}" on "07" gives "007"; a missing disc
    // and track give "0" and "00"; a blank artist "   " and an empty albumartist both fall through
    // "|" to "Unknown Artist"; an album of ".." becomes "_"; "x:{artist}*?" loses ":", "*" and
    // "?".
    const Case cases[] = {
        {"{artist}/{album}/{track:02} - {title}", &full, "/m/x.flac", "", "Artist/Album/03 - Song"},
        {"{albumartist|artist}/{year} {album}", &full, "/m/x.flac", "", "Various/1999 Album"},
        {"{albumartist|artist}/{title}", &blanks, "/m/x.flac", "", "Unknown Artist/Song"},
        {"{artist}/{album}/{genre}/{year}", &none, "/m/x.flac", "",
         "Unknown Artist/Unknown Album/Unknown Genre/Unknown Year"},
        // No title: the file's own name, never "Unknown".
        {"{disc}-{track:02} {title}", &none, "/m/my song.flac", "", "0-00 my song"},
        {"{track:3}", &blanks, "/m/x.flac", "", "007"},
        {"{filename}", &full, "/m/a.b.flac", "", "a.b"},
        {"{artist} {title}", &hostile, "/m/x.flac", "", "ACDC ab..c"},
        {"{album}/{title}", &hostile, "/m/x.flac", "", "_/ab..c"},
        {"{title}", &longTitle, "/m/x.flac", "", cut},
        {"{artist}/{album}/{title}", &nonLatin, "/m/x.flac", "", "坂本龍一/Ελληνικά/Привет"},
        {"{folder}/{filename}", &full, "/lib/a/b/x.flac", "/lib", "a/b/x"},
        {"{folder}/{filename}", &full, "/lib/x.flac", "/lib/", "x"},
        // A row not below its folder keeps no tree.
        {"{folder}/{filename}", &full, "/other/x.flac", "/lib", "x"},
        {"{folder}", &full, "/lib/x.flac", "/lib", "x"},
        // Leading and doubled slashes make no empty or absolute parts.
        {"/{artist}//{title}", &full, "/m/x.flac", "", "Artist/Song"},
        {"x:{artist}*?", &full, "/m/x.flac", "", "xArtist"},
    };
    for (const Case& c : cases) {
        NameSource source{c.info, "", c.path, c.addedFrom};
        const std::vector<std::string> parts = NamePattern(c.pattern).expand(source, 5);
        EXPECT_EQ(joined(parts), c.expected) << c.pattern;
        // These checks do not depend on the expected string, so a case whose join matches still
        // fails if any part is empty, ".", "..", holds a NUL or passes the byte limit.
        for (const std::string& part : parts) {
            EXPECT_FALSE(part.empty()) << c.pattern;
            EXPECT_NE(part, ".") << c.pattern;
            EXPECT_NE(part, "..") << c.pattern;
            EXPECT_EQ(part.find('\0'), std::string::npos) << c.pattern;
            EXPECT_LE(part.size(), NamePattern::kMaxComponentBytes) << c.pattern;
        }
    }
}

// Only a substring is matched. Positions count from 1: in "{artist}/{artst}" it is 11, the first
// letter of the unknown name, and in "{title}}" it is 8, the stray brace.
TEST(NamePattern, RefusesBadPatternsNamingThePlace) {
    const struct {
        const char* pattern;
        const char* message;
    } cases[] = {
        {"{artist}/{artst}", "unknown field \"artst\" at character 11"},
        {"{artist", "a \"{\" that is not closed at character 1"},
        {"a{b{title}", "a \"{\" that is not closed at character 2"},
        {"{title}}", "a \"}\" without its \"{\" at character 8"},
        {"{artist|}", "an empty field at character 9"},
        {"{track:x}", "the width \"x\" is not a number from 1 to 32 at character 8"},
        {"../{title}", "the part \"..\" leads out of the output folder at character 1"},
        {"{artist}/../../{title}",
         "the part \"..\" leads out of the output folder at character 10"},
        {"./{title}", "the part \".\" leads out of the output folder at character 1"},
    };
    for (const auto& c : cases) {
        try {
            NamePattern pattern(c.pattern);
            ADD_FAILURE() << c.pattern << " was taken";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.pattern << ": " << e.what();
        }
    }
    // An empty pattern and one ending in a NUL are refused, whatever the message says.
    EXPECT_THROW(NamePattern(""), Error);
    EXPECT_THROW(NamePattern(std::string("{title}\0", 8)), Error);
}

// Each policy's name parses back to the same policy; a name outside the three throws.
TEST(NamePattern, ExistingPolicyNames) {
    for (const ExistingPolicy policy :
         {ExistingPolicy::New, ExistingPolicy::Skip, ExistingPolicy::ReplaceOlder}) {
        EXPECT_EQ(parseExistingPolicy(existingPolicyName(policy)), policy);
    }
    EXPECT_THROW(parseExistingPolicy("overwrite"), Error);
}
