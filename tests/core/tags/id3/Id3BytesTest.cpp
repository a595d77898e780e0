// Parse these bytes, render these bytes: the ID3v2 reader and writer on tags
// written out here byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tags/id3/Id3Tag.h"

using namespace std::string_literals;
using varnel::ID3StructV2;
using varnel::parseId3Tag;
using varnel::renderId3Tag;
using varnel::toId3Struct;

namespace {

// Also reads the bytes as the job list does, frame by frame with the picture
// only described, and checks that the same fields come out.
ID3StructV2 parse(const std::string& bytes) {
    const ID3StructV2 whole =
        toId3Struct(parseId3Tag(bytes, static_cast<std::int64_t>(bytes.size())));
    ID3StructV2 expected = whole;
    if (expected.More.Picture) {
        varnel::TagPicture& picture = *expected.More.Picture;
        picture.cutSize = static_cast<std::int64_t>(picture.bytes.size());
        picture.bytes.resize(std::min(picture.bytes.size(), varnel::kPictureStartBytes));
    }
    varnel::TagSource source = varnel::TagSource::inMemory(bytes, "t.mp3");
    EXPECT_EQ(toId3Struct(varnel::readTagInfo(source, varnel::PictureRead::Start)), expected);
    return whole;
}

// A tag with the given version and flags around the frames; the size is syncsafe.
std::string tag(char version, char flags, const std::string& frames) {
    const auto size = static_cast<std::uint32_t>(frames.size());
    std::string out = "ID3"s + version + '\0' + flags;
    for (int shift = 21; shift >= 0; shift -= 7) {
        out += static_cast<char>((size >> shift) & 0x7F);
    }
    return out + frames;
}

// The title "A" and six empty fields: sizes 2,1,1,1,1,1,5; 10 + 70 + 12 = 92 = 0x5C.
const std::string kTitleATag =
    "ID3\x03\x00\x00\x00\x00\x00\x5C"s
    "TIT2\x00\x00\x00\x02\x00\x00"
    "\x00"
    "A"s
    "TPE1\x00\x00\x00\x01\x00\x00"
    "\x00"s
    "TALB\x00\x00\x00\x01\x00\x00"
    "\x00"s
    "TRCK\x00\x00\x00\x01\x00\x00"
    "\x00"s
    "TYER\x00\x00\x00\x01\x00\x00"
    "\x00"s
    "TCON\x00\x00\x00\x01\x00\x00"
    "\x00"s
    "COMM\x00\x00\x00\x05\x00\x00"
    "\x00"
    "eng"
    "\x00"s +
    std::string(10, '\0');

}  // namespace

TEST(Id3Render, TitleOnlyGivesTheFixedFrameSizes) {
    ID3StructV2 record;
    record.Title = "A";
    EXPECT_EQ(renderId3Tag(record), kTitleATag);
    EXPECT_EQ(parse(kTitleATag), record);
}

TEST(Id3Render, LatinTextAsIsoAndOtherTextAsUtf16WithByteOrderMark) {
    ID3StructV2 record;
    record.Artist = "Motörhead";
    record.Genre = "Rock";
    record.Comment = "東京";
    const std::string bytes = renderId3Tag(record);
    EXPECT_NE(bytes.find("TPE1\x00\x00\x00\x0A\x00\x00"
                         "\x00"
                         "Mot\xF6rhead"s),
              std::string::npos);
    EXPECT_NE(bytes.find("TCON\x00\x00\x00\x05\x00\x00"
                         "\x00"
                         "Rock"s),
              std::string::npos);
    // Encoding 1, "eng", an empty descriptor with its own byte order mark, then the text.
    EXPECT_NE(bytes.find("COMM\x00\x00\x00\x0E\x00\x00"
                         "\x01"
                         "eng"
                         "\xFF\xFE\x00\x00"
                         "\xFF\xFE\x71\x67\xAC\x4E"s),
              std::string::npos);
    EXPECT_EQ(parse(bytes), record);
}

TEST(Id3Render, DiscAlbumArtistComposerAndPictureFollowTheSevenFrames) {
    ID3StructV2 record;
    record.Track = "3/12";
    record.More.Disc = "1";
    record.More.DiscTotal = "2";
    record.More.AlbumArtist = "Ärzte";
    record.More.Composer = "東";
    record.More.Picture = varnel::TagPicture{"image/png", "Front", "\x89PNG\x00\x01"s};
    const std::string more =
        "TPOS\x00\x00\x00\x04\x00\x00"
        "\x00"
        "1/2"
        "TPE2\x00\x00\x00\x06\x00\x00"
        "\x00"
        "\xC4rzte"
        "TCOM\x00\x00\x00\x05\x00\x00"
        "\x01\xFF\xFE\x71\x67"
        // Encoding, MIME type and its zero, front cover, description and its zero, the bytes.
        "APIC\x00\x00\x00\x18\x00\x00"
        "\x00"
        "image/png\x00"
        "\x03"
        "Front\x00"
        "\x89PNG\x00\x01"s;
    const std::string bytes = renderId3Tag(record);
    const std::size_t trck = bytes.find(
        "TRCK\x00\x00\x00\x05\x00\x00\x00"
        "3/12"s);
    const std::size_t after = bytes.find("COMM");
    ASSERT_NE(trck, std::string::npos);
    ASSERT_NE(after, std::string::npos);
    // After COMM (size 5) come exactly these frames, then the padding.
    EXPECT_EQ(bytes.substr(after + 15, more.size()), more);
    EXPECT_EQ(bytes.size(), after + 15 + more.size() + 10);
    EXPECT_EQ(parse(bytes), record);
}

TEST(Id3Render, EmptyFieldsBeyondTheSevenAreNotWritten) {
    ID3StructV2 record;
    record.More.DiscTotal = "2";  // a total without its number says nothing
    EXPECT_EQ(renderId3Tag(record), renderId3Tag(ID3StructV2{}));
    // An output leaves out the empty ones of the seven too.
    record.Title = "A";
    EXPECT_EQ(renderId3Tag(record, true),
              "ID3\x03\x00\x00\x00\x00\x00\x16"
              "TIT2\x00\x00\x00\x02\x00\x00\x00"
              "A"s +
                  std::string(10, '\0'));
}

TEST(Id3Parse, PicturesInEachVersionAndTheFrontCoverWins) {
    const std::string other = "APIC\x00\x00\x00\x10\x00\x00\x00image/gif\x00\x00\x00GIF"s;
    const std::string front =
        "APIC\x00\x00\x00\x15\x00\x00\x01image/jpeg\x00\x03\xFF\xFE\x41\x00\x00\x00\xFF\xD8"s;
    ID3StructV2 read = parse(tag('\x03', '\0', other + front));
    ASSERT_TRUE(read.More.Picture);
    EXPECT_EQ(*read.More.Picture, (varnel::TagPicture{"image/jpeg", "A", "\xFF\xD8"s}));
    read = parse(tag('\x03', '\0', other));
    ASSERT_TRUE(read.More.Picture);
    EXPECT_EQ(read.More.Picture->mime, "image/gif");
    // ID3v2.2 names the format with three letters.
    read = parse(tag('\x02', '\0', "PIC\x00\x00\x08\x00JPG\x03\x00\xFF\xD8"s));
    ASSERT_TRUE(read.More.Picture);
    EXPECT_EQ(*read.More.Picture, (varnel::TagPicture{"image/jpeg", "", "\xFF\xD8"s}));
    // A large picture, also with a description beyond the part of a frame
    // read to describe it, in each version's frame layout.
    const std::string large = "\xFF\xD8\xFF"s + std::string(10000, 'j');
    const std::string longText(5000, 'd');
    for (const auto& [version, flags, prefix] :
         {std::tuple{'\x03', '\0', ""s}, std::tuple{'\x04', '\x01', "\x00\x00\x4F\x39"s}}) {
        for (const std::string& description : {"A"s, longText}) {
            const std::string data =
                prefix + "\x00image/jpeg\x00\x03"s + description + '\0' + large;
            const std::uint32_t size = static_cast<std::uint32_t>(data.size());
            std::string header = "APIC"s;
            for (int shift = 21; shift >= 0; shift -= 7) {
                header += static_cast<char>(version == 3 ? (size >> (shift / 7 * 8)) & 0xFF
                                                         : (size >> shift) & 0x7F);
            }
            read = parse(tag(version, '\0', header + "\x00"s + flags + data));
            ASSERT_TRUE(read.More.Picture);
            EXPECT_EQ(*read.More.Picture, (varnel::TagPicture{"image/jpeg", description, large}));
        }
    }
    // A tag unsynchronised as a whole is read whole; its picture is still only
    // described for the list.
    const std::string body = "\x00image/png\x00\x03\x00"s + std::string(100, 'p');
    read = parse(tag('\x03', '\x80',
                     "APIC\x00\x00\x00"s + static_cast<char>(body.size()) + "\x00\x00"s + body));
    ASSERT_TRUE(read.More.Picture);
    EXPECT_EQ(read.More.Picture->bytes, std::string(100, 'p'));
    // A frame too short for its parts gives no picture.
    EXPECT_FALSE(parse(tag('\x03', '\0', "APIC\x00\x00\x00\x04\x00\x00\x00img"s)).More.Picture);
}

TEST(Id3Render, LongTextsAreCutOnCharacterBoundaries) {
    const auto repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) {
            out += text;
        }
        return out;
    };
    const std::string note = "🎵";  // a surrogate pair in UTF-16
    struct Case {
        std::string text;
        std::size_t frameSize;  // the encoding byte and at most 255 bytes of text
        std::string readBack;   // the reader keeps 250 bytes of frame data
    };
    const Case cases[] = {
        {std::string(300, 'x'), 256, std::string(249, 'x')},
        {"é" + std::string(299, 'y'), 256, "é" + std::string(248, 'y')},
        // Byte order mark and 63 pairs fill 254 bytes; the reader's 249 bytes
        // end inside the 62nd pair, which it drops.
        {repeat(note, 100), 1 + 2 + 252, repeat(note, 61)},
        // Here the 255th byte would split a pair: the writer drops the pair.
        {"東" + repeat(note, 100), 1 + 2 + 2 + 248, "東" + repeat(note, 61)},
    };
    for (const Case& c : cases) {
        ID3StructV2 record;
        record.Title = c.text;
        const std::string bytes = renderId3Tag(record);
        const std::uint32_t size =
            (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
        EXPECT_EQ(size, c.frameSize) << c.text.substr(0, 8);
        EXPECT_EQ(parse(bytes).Title, c.readBack) << c.text.substr(0, 8);
    }
}

TEST(Id3Parse, FrameOfThreeHundredBytesKeepsTwoHundredFiftyAndTheNextFrameIsRead) {
    const std::string frames =
        "TIT2\x00\x00\x01\x2C\x00\x00"
        "\x00"s +
        std::string(299, 'a') +
        "TPE1\x00\x00\x00\x06\x00\x00"
        "\x00"
        "Queen"s;
    const ID3StructV2 record = parse(tag(3, 0, frames));
    EXPECT_EQ(record.Title, std::string(249, 'a'));
    EXPECT_EQ(record.Artist, "Queen");
}

TEST(Id3Parse, Comments) {
    struct Case {
        const char* name;
        std::string frames;
        std::string comment;
    };
    const Case cases[] = {
        {"plain",
         "COMM\x00\x00\x00\x09\x00\x00"
         "\x00"
         "eng"
         "\x00"
         "Nice"s,
         "Nice"},
        {"described",
         "COMM\x00\x00\x00\x0A\x00\x00"
         "\x00"
         "eng"
         "d"
         "\x00"
         "Nice"s,
         "Nice"},
        {"UTF-16 with descriptor mark",
         "COMM\x00\x00\x00\x0C\x00\x00"
         "\x01"
         "eng"
         "\xFF\xFE\x00\x00"
         "\xFF\xFE"
         "N\x00"s,
         "N"},
        // A program's private note with a descriptor never hides the plain comment.
        {"plain before described",
         "COMM\x00\x00\x00\x09\x00\x00"
         "\x00"
         "eng"
         "\x00"
         "Nice"s
         "COMM\x00\x00\x00\x0D\x00\x00"
         "\x00"
         "eng"
         "iTun"
         "\x00"
         "0000"s,
         "Nice"},
        {"described only",
         "COMM\x00\x00\x00\x0D\x00\x00"
         "\x00"
         "eng"
         "iTun"
         "\x00"
         "0000"s,
         "0000"},
        {"too short",
         "COMM\x00\x00\x00\x02\x00\x00"
         "\x00"
         "e"s,
         ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(tag(3, 0, c.frames)).Comment, c.comment) << c.name;
    }
}

TEST(Id3Parse, TextEncodings) {
    struct Case {
        std::string data;
        std::string title;
    };
    const Case cases[] = {
        {"\x00Mot\xF6rhead"s, "Motörhead"},
        {"\x01\xFF\xFE\x71\x67\xAC\x4E\x8B\x4E\x09\x59"s, "東京事変"},
        {"\x01\xFE\xFF\x67\x71\x4E\xAC"s, "東京"},
        {"\x02\x67\x71\x4E\xAC"s, "東京"},
        {"\x03\xE6\x9D\xB1\xE4\xBA\xAC"s, "東京"},
        {"\x00  padded  \x00\x00\x00"s, "padded"},
        {"\x00one\x00two"s, "one"},
        {"\x03\xE6\x9D"s, ""},  // a character cut short is dropped
    };
    for (const Case& c : cases) {
        std::string frames = "TIT2\x00\x00\x00"s + static_cast<char>(c.data.size()) + "\x00\x00"s;
        EXPECT_EQ(parse(tag(3, 0, frames + c.data)).Title, c.title);
    }
}

TEST(Id3Parse, VersionSpecificLayouts) {
    struct Case {
        const char* name;
        std::string bytes;
        ID3StructV2 expected;
    };
    const std::string title200 = "\x00"s + std::string(199, 'b');
    const Case cases[] = {
        // ID3v2.4 frame sizes are syncsafe: 200 is 00 00 01 48, which read
        // plainly would be 328 and swallow the next frame.
        {"2.4 syncsafe size",
         tag(4, 0,
             "TIT2\x00\x00\x01\x48\x00\x00"s + title200 +
                 "TPE1\x00\x00\x00\x02\x00\x00"
                 "\x00"
                 "X"s),
         {.Title = std::string(199, 'b'), .Artist = "X"}},
        {"2.3 plain size",
         tag(3, 0,
             "TIT2\x00\x00\x00\xC8\x00\x00"s + title200 +
                 "TPE1\x00\x00\x00\x02\x00\x00"
                 "\x00"
                 "X"s),
         {.Title = std::string(199, 'b'), .Artist = "X"}},
        {"2.2 three-letter frames",
         tag(2, 0,
             "TT2\x00\x00\x05\x00Song"
             "TP1\x00\x00\x04\x00"
             "ABC"
             "COM\x00\x00\x09\x00"
             "eng"
             "\x00"
             "Hi!"s),
         {.Title = "Song", .Artist = "ABC", .Comment = "Hi!"}},
        // FF 00 is an unsynchronised FF; the frame size counts the restored bytes.
        {"2.3 unsynchronised tag",
         tag(3, '\x80',
             "TIT2\x00\x00\x00\x03\x00\x00"
             "\x00\xFF\x00\xE9"s),
         {.Title = "ÿé"}},
        {"2.3 extended header",
         tag(3, '\x40',
             "\x00\x00\x00\x06"
             "\x00\x00\x00\x00\x00\x00"
             "TIT2\x00\x00\x00\x02\x00\x00"
             "\x00"
             "E"s),
         {.Title = "E"}},
        {"2.4 extended header",
         tag(4, '\x40',
             "\x00\x00\x00\x06\x01\x00"
             "TIT2\x00\x00\x00\x02\x00\x00"
             "\x00"
             "E"s),
         {.Title = "E"}},
        // Group id, data length indicator and unsynchronisation of one frame.
        {"2.4 frame flags",
         tag(4, 0,
             "TIT2\x00\x00\x00\x09\x00\x43"
             "G"
             "\x00\x00\x00\x03"
             "\x00\xFF\x00\xE9"s),
         {.Title = "ÿé"}},
        {"2.4 compressed frame is passed over",
         tag(4, 0,
             "TIT2\x00\x00\x00\x02\x00\x08"
             "\x00"
             "Z"
             "TPE1\x00\x00\x00\x02\x00\x00"
             "\x00"
             "X"s),
         {.Artist = "X"}},
        {"2.4 recording time as the year",
         tag(4, 0,
             "TDRC\x00\x00\x00\x0B\x00\x00"
             "\x03"
             "2001-02-03"s),
         {.Year = "2001-02-03"}},
        {"year frame wins over recording time",
         tag(4, 0,
             "TYER\x00\x00\x00\x05\x00\x00"
             "\x00"
             "1999"
             "TDRC\x00\x00\x00\x05\x00\x00"
             "\x00"
             "2001"s),
         {.Year = "1999"}},
        {"later frame replaces earlier",
         tag(3, 0,
             "TIT2\x00\x00\x00\x02\x00\x00"
             "\x00"
             "1"
             "TIT2\x00\x00\x00\x02\x00\x00"
             "\x00"
             "2"s),
         {.Title = "2"}},
        {"every field",
         tag(3, 0,
             "TIT2\x00\x00\x00\x02\x00\x00"
             "\x00"
             "t"
             "TPE1\x00\x00\x00\x02\x00\x00"
             "\x00"
             "a"
             "TALB\x00\x00\x00\x02\x00\x00"
             "\x00"
             "l"
             "TRCK\x00\x00\x00\x02\x00\x00"
             "\x00"
             "7"
             "TYER\x00\x00\x00\x02\x00\x00"
             "\x00"
             "y"
             "TCON\x00\x00\x00\x02\x00\x00"
             "\x00"
             "g"
             "COMM\x00\x00\x00\x06\x00\x00"
             "\x00"
             "eng"
             "\x00"
             "c"s),
         {"t", "a", "l", "y", "7", "c", "g"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.bytes), c.expected) << c.name;
    }
}

TEST(Id3Parse, DamagedOrMissingTagsGiveEmptyOrPartialFields) {
    const std::string good = tag(3, 0,
                                 "TIT2\x00\x00\x00\x02\x00\x00"
                                 "\x00"
                                 "T"s);
    struct Case {
        const char* name;
        std::string bytes;
        std::int64_t missing;  // bytes the file lacks after the ones given
        std::string title;
    };
    std::string noMagic = good;
    noMagic.replace(0, 3, "RIF");
    const Case cases[] = {
        {"shorter than a header", "ID3\x03\x00\x00\x00"s, 0, ""},
        {"no ID3 at the start", noMagic, 0, ""},
        // Bytes 6..9 of a file without a tag put the tag end past the file end.
        {"tag end beyond the file", good.substr(0, good.size() - 1), 0, ""},
        {"tag end beyond the file size", good, -1, ""},
        {"size bytes not syncsafe", "ID3\x03\x00\x00\x00\x00\x00\x80"s + good.substr(10), 200, ""},
        {"unknown major version", "ID3\x05"s + good.substr(4), 0, ""},
        {"frame larger than the tag",
         tag(3, 0,
             "TIT2\x7F\xFF\xFF\xFF\x00\x00"
             "\x00"
             "Tr"s),
         0, "Tr"},
        {"frame header cut off", tag(3, 0, "TIT2\x00\x00\x00"s), 0, ""},
        {"padding ends the frames",
         tag(3, 0,
             std::string(10, '\0') + "TIT2\x00\x00\x00\x02\x00\x00"
                                     "\x00"
                                     "T"s),
         0, ""},
        {"extended header larger than the tag",
         tag(3, '\x40',
             "\x7F\xFF\xFF\xFF"
             "TIT2\x00\x00\x00\x02\x00\x00"
             "\x00"
             "T"s),
         0, ""},
    };
    for (const Case& c : cases) {
        const auto size = static_cast<std::int64_t>(c.bytes.size()) + c.missing;
        EXPECT_EQ(toId3Struct(parseId3Tag(c.bytes, size)).Title, c.title) << c.name;
    }
    // Every cut of a valid tag, each in a buffer of exactly its size so that a
    // sanitizer build sees any read past its end. A tag cut short of its
    // declared size is not read at all; a tag whose frames are cut (its size
    // saying so) gives what its whole frames hold and a prefix of the cut one.
    const ID3StructV2 record = {"Title", "Artist", "Album", "1999", "3", "Note", "Pop"};
    const std::string full = renderId3Tag(record);
    const std::string frames = full.substr(10);
    const auto parseExact = [](const std::string& bytes, std::int64_t fileSize) {
        const std::vector<char> exact(bytes.begin(), bytes.end());
        return toId3Struct(parseId3Tag(std::string_view(exact.data(), exact.size()), fileSize));
    };
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::string part = full.substr(0, cut);
        EXPECT_EQ(parseExact(part, static_cast<std::int64_t>(part.size())),
                  cut == full.size() ? record : ID3StructV2{});
        EXPECT_EQ(parseExact(part, static_cast<std::int64_t>(full.size())),
                  cut == full.size() ? record : ID3StructV2{});
    }
    for (std::size_t cut = 0; cut <= frames.size(); ++cut) {
        SCOPED_TRACE("frames cut at " + std::to_string(cut));
        const std::string cutTag = tag(3, 0, frames.substr(0, cut));
        const ID3StructV2 found = parseExact(cutTag, static_cast<std::int64_t>(cutTag.size()));
        const std::size_t titleEnd = 10 + 1 + record.Title.size();
        EXPECT_EQ(found.Title, record.Title.substr(0, cut > 11 ? cut - 11 : 0));
        if (cut >= titleEnd + 10 + 1 + record.Artist.size()) {
            EXPECT_EQ(found.Artist, record.Artist);
        }
        if (cut >= frames.size() - 10) {
            EXPECT_EQ(found, record);
        }
    }
}
