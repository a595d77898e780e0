// Vorbis comments: parsing single comments, reading comment blocks that hold
// unusual names, and the exact bytes of the comment header the writer makes.
#include <gtest/gtest.h>

#include "OggTestFiles.h"
#include "tags/vorbis/OggTag.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace varnel::test;
using varnel::OGGTag;
using varnel::parseComment;
using varnel::ReadOggTag;
using varnel::WriteOggTag;

// parseComment splits at the first '='. A name with any byte outside the allowed set yields an
// empty name and the whole text as value. A leading '=' is dropped from both Value and Full, and a
// byte that is not UTF-8 becomes U+FFFD in both.
TEST(VorbisComment, ParsesNameAndValue) {
    struct Case {
        std::string bytes;
        std::string name;
        std::string value;
        std::string full;
    };
    const Case cases[] = {
        {"ARTIST=Queen", "ARTIST", "Queen", "ARTIST=Queen"},
        {"artist=", "artist", "", "artist="},
        {"na me=x", "na me", "x", "na me=x"},      // a space is a name character
        {"ti~tle=x", "", "ti~tle=x", "ti~tle=x"},  // 0x7E is not
        {"ti\x01tle=x", "", "ti\x01tle=x", "ti\x01tle=x"},
        {"no equals sign", "", "no equals sign", "no equals sign"},
        {"=lead", "", "lead", "lead"},
        {"a=b=c", "a", "b=c", "a=b=c"},
        {"TITLE=Motörhead", "TITLE", "Motörhead", "TITLE=Motörhead"},
        {"TITLE=bad \xFF byte", "TITLE", "bad \xEF\xBF\xBD byte", "TITLE=bad \xEF\xBF\xBD byte"},
    };
    for (const Case& c : cases) {
        const varnel::TStrComment comment = parseComment(c.bytes);
        EXPECT_EQ(comment.Name, c.name) << c.bytes;
        EXPECT_EQ(comment.Value, c.value) << c.bytes;
        EXPECT_EQ(comment.Full, c.full) << c.bytes;
    }
}

// Each case replaces the comments of the same file. The tag starts with stale Album and Comment
// values, so any field the comments do not set must come back empty.
TEST(VorbisComment, ReaderMatchesNamesWithoutCaseAndTheLastWins) {
    TempDir dir;
    const fs::path file = oggencFile(dir, "c.ogg", 0.5);
    struct Case {
        const char* name;
        std::vector<std::string> comments;
        OGGTag expected;
    };
    // The positional initializer in "every field" follows OGGTag's member order: Album, Title,
    // Artist, Comment, Genre, Date, TrackNumber. An empty later value, as in "artist=", overrides
    // an earlier one.
    const Case cases[] = {
        {"capitals", {"ARTIST=Queen", "TiTlE=Song"}, {.Title = "Song", .Artist = "Queen"}},
        {"empty value", {"ARTIST=Queen", "artist="}, {}},
        {"two titles", {"title=first", "title=second"}, {.Title = "second"}},
        {"names that match nothing", {"ti~tle=x", "title", "=title", "title =x", "X-TITLE=y"}, {}},
        {"every field",
         {"album=l", "title=t", "artist=a", "comment=c", "genre=g", "date=d", "tracknumber=7"},
         {"l", "t", "a", "c", "g", "d", "7"}},
        {"blanks trimmed, inner text kept", {"album= \t two  words \n"}, {.Album = "two  words"}},
        {"UTF-8 and damaged UTF-8",
         {"artist=東京事変", "title=\xFFok"},
         {.Title = "\xEF\xBF\xBDok", .Artist = "東京事変"}},
    };
    for (const Case& c : cases) {
        writeRawComments(file, c.comments);
        saveFuzzSeed("fuzz_vorbis", file);
        OGGTag tag = {.Album = "stale", .Comment = "stale"};
        ReadOggTag(file, tag);
        EXPECT_EQ(tag, c.expected) << c.name;
    }
}

TEST(VorbisComment, WriterLaysOutTheCommentHeaderExactly) {
    TempDir dir;
    const fs::path file = oggencFile(dir, "d.ogg", 0.5);
    // The vendor is read from the file as oggenc made it, before any write, and must survive every
    // rewrite below.
    const std::vector<std::string> before = mutagenComments(file);
    const std::string vendor = before.at(0);

    struct Case {
        const char* name;
        OGGTag tag;
        std::string comments;  // count, then length and text of each comment
    };
    // The writer emits Title, Artist, Album, TrackNumber, Date, Genre, Comment rather than member
    // order. The picture is a 44-byte block shown as 60 base64 characters, which with the 23-byte
    // key gives 0x53 = 83. "Motörhead" takes 9 bytes, so "Title=Motörhead" is 0x10 = 16.
    const Case cases[] = {
        {"only a date",
         {.Date = "2004"},
         "\x01\x00\x00\x00"s
         "\x09\x00\x00\x00"
         "Date=2004"s},
        {"nothing", {}, "\x00\x00\x00\x00"s},
        {"writer order",
         {"l", "t", "a", "c", "g", "d", "n"},
         "\x07\x00\x00\x00"s
         "\x07\x00\x00\x00"
         "Title=t"
         "\x08\x00\x00\x00"
         "Artist=a"
         "\x07\x00\x00\x00"
         "Album=l"
         "\x0D\x00\x00\x00"
         "TrackNumber=n"
         "\x06\x00\x00\x00"
         "Date=d"
         "\x07\x00\x00\x00"
         "Genre=g"
         "\x09\x00\x00\x00"
         "Comment=c"s},
        {"fields beyond the seven, empty ones left out, then the picture",
         {.Title = "t",
          .More = {.TrackTotal = "12",
                   .Disc = "1",
                   .AlbumArtist = "aa",
                   .Composer = "c",
                   .Picture = varnel::TagPicture{"image/png", "d", "\x89P"}}},
         // The picture block: type 3, "image/png", "d", 16 zero bytes, 2 bytes.
         "\x06\x00\x00\x00"s
         "\x07\x00\x00\x00"
         "Title=t"
         "\x0D\x00\x00\x00"
         "TRACKTOTAL=12"
         "\x0C\x00\x00\x00"
         "DISCNUMBER=1"
         "\x0E\x00\x00\x00"
         "ALBUMARTIST=aa"
         "\x0A\x00\x00\x00"
         "COMPOSER=c"
         "\x53\x00\x00\x00"
         "METADATA_BLOCK_PICTURE="
         "AAAAAwAAAAlpbWFnZS9wbmcAAAABZAAAAAAAAAAAAAAAAAAAAAAAAAACiVA="s},
        {"UTF-8 text",
         {.Title = "Motörhead"},
         "\x01\x00\x00\x00\x10\x00\x00\x00"
         "Title=Motörhead"s},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(WriteOggTag(file, c.tag));
        saveFuzzSeed("fuzz_vorbis", file);
        // The comment header opens the stream's second page; the stream's vendor text stays.
        const std::string second = splitPages(readFile(file)).at(1).body;
        // Packet type 3 with "vorbis", the vendor length as 32-bit little-endian, the vendor, the
        // comments and a framing byte of 1 make up the whole comment header.
        std::string expected = "\x03vorbis"s;
        for (int i = 0; i < 4; ++i) {
            expected += static_cast<char>((vendor.size() >> (8 * i)) & 0xFF);
        }
        expected += vendor + c.comments + "\x01";
        EXPECT_EQ(second.substr(0, expected.size()), expected) << c.name;
        // The setup header, packet type 5, must begin right after the comment header on the same
        // page.
        EXPECT_EQ(second.substr(expected.size(), 7), "\x05vorbis") << c.name;
    }
}
