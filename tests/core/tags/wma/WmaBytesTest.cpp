// Parse these bytes, render these bytes: the attribute record, the ASF objects
// and the two header readers on headers written out here byte by byte.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "AsfBytes.h"
#include "TestSupport.h"
#include "tags/wma/AsfFormat.h"
#include "tags/wma/WmaTag.h"

using namespace std::string_literals;
using namespace wmatest;
using varnel::wmaFieldText;
using varnel::WMATagRecord;

namespace asf = varnel::asf;

namespace {

// recordOf and bytesOf copy the record's raw bytes with memcpy, and the expected bytes store
// numbers low byte first, so the comparisons hold only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "the record's numbers are little-endian");

// The record's 936 bytes with the given texts at their offsets.
std::string recordBytes(const std::vector<std::pair<std::size_t, std::string>>& parts) {
    // 936 is the record's size, as bytesOf of a record is compared with a string built here.
    std::string bytes(936, '\0');
    for (const auto& [offset, text] : parts) {
        // Replacing as many bytes as are inserted overwrites in place, so the string stays 936
        // bytes and the zero fill ends each text.
        bytes.replace(offset, text.size(), text);
    }
    return bytes;
}

// Four 0xFF bytes give Valid -1, Year sits at 4, TrackNumber 268 (0x010C) is stored as 0C 01 at
// 132, and Artist, Title, Album, Description, Extra and Genre follow at the offsets the rendering
// test sets them to.
const std::string kFullRecord = recordBytes({{0, "\xFF\xFF\xFF\xFF"s},
                                             {4, "1999"},
                                             {132, "\x0C\x01"s},
                                             {134, "Motörhead"},
                                             {262, "Ace"},
                                             {390, "Album"},
                                             {518, "Nice"},
                                             {773, "Ex"},
                                             {901, "Rock"}});

std::string bytesOf(const WMATagRecord& record) {
    // The whole object representation is copied, so the rendering test also expects every byte it
    // does not set to be zero.
    std::string bytes(sizeof record, '\0');
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

WMATagRecord recordOf(const std::string& bytes) {
    WMATagRecord record;
    // The source must hold at least sizeof record bytes; kFullRecord and its copies hold exactly
    // that many.
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

WMATagRecord readFile(const varnel::test::TempDir& dir, const std::string& bytes,
                      bool fallback = false) {
    // Each call writes the same t.wma, replacing the previous case.
    const std::filesystem::path file = dir / "t.wma";
    varnel::test::writeFile(file, bytes);
    varnel::test::saveFuzzSeed("fuzz_wma", file);
    // fallback picks the parser for the old header layout; otherwise the ASF attribute reader
    // runs.
    const auto found = fallback ? varnel::parseWmaHeader(file) : varnel::readAsfAttributes(file);
    EXPECT_TRUE(found.has_value());
    // A parse that finds nothing is recorded as a failure and yields a default record, so the
    // caller's checks still run.
    return found.value_or(WMATagRecord{});
}

}  // namespace

TEST(WmaRecord, RendersFieldsAtTheirOffsets) {
    WMATagRecord record;
    record.Valid = -1;
    // 268 needs both bytes, 0x0C and 0x01, so the expected bytes show their order.
    record.TrackNumber = 268;
    varnel::setWmaField(record.Year, "1999");
    varnel::setWmaField(record.Artist, "Motörhead");
    varnel::setWmaField(record.Title, "Ace");
    varnel::setWmaField(record.Album, "Album");
    varnel::setWmaField(record.Description, "Nice");
    varnel::setWmaField(record.Extra, "Ex");
    varnel::setWmaField(record.Genre, "Rock");
    EXPECT_EQ(bytesOf(record), kFullRecord);
}

TEST(WmaRecord, ParsesFieldsAtTheirOffsets) {
    const WMATagRecord record = recordOf(kFullRecord);
    EXPECT_EQ(record.Valid, -1);
    EXPECT_EQ(record.TrackNumber, 268);
    EXPECT_EQ(wmaFieldText(record.Year), "1999");
    EXPECT_EQ(wmaFieldText(record.Artist), "Motörhead");
    EXPECT_EQ(wmaFieldText(record.Title), "Ace");
    EXPECT_EQ(wmaFieldText(record.Album), "Album");
    EXPECT_EQ(wmaFieldText(record.Description), "Nice");
    EXPECT_EQ(wmaFieldText(record.Extra), "Ex");
    EXPECT_EQ(wmaFieldText(record.Genre), "Rock");

    // A field without its terminator is read to its end and no further.
    std::string unterminated = kFullRecord;
    // 32 'g's fill Genre from 901 to its end with no zero inside it.
    unterminated.replace(901, 32, std::string(32, 'g'));
    EXPECT_EQ(wmaFieldText(recordOf(unterminated).Genre), std::string(32, 'g'));
}

TEST(WmaRecord, LongTextsAreCutOnCharacterBoundaries) {
    WMATagRecord record;
    varnel::setWmaField(record.Title, std::string(200, 'a'));
    // Title holds 128 bytes, so 200 letters keep 127 plus the terminator.
    EXPECT_EQ(wmaFieldText(record.Title), std::string(127, 'a'));

    std::string oes;
    for (int i = 0; i < 20; ++i) {
        oes += "ö";
    }
    varnel::setWmaField(record.Genre, oes);  // 40 bytes into 31
    // ö takes two bytes and 31 is odd, so a cut at 31 would split a character; 15 whole ö make 30
    // bytes.
    EXPECT_EQ(wmaFieldText(record.Genre).size(), 30u);

    std::string tokyo;
    for (int i = 0; i < 100; ++i) {
        tokyo += "東";
    }
    varnel::setWmaField(record.Description, tokyo);  // 300 bytes into 254
    // 東 takes three bytes; 254 / 3 gives 84 whole characters, 252 bytes, and the bytes after them
    // stay zero.
    EXPECT_EQ(wmaFieldText(record.Description).size(), 252u);
    EXPECT_EQ(record.Description[254], '\0');

    // A shorter text clears what a longer one left.
    varnel::setWmaField(record.Title, "b");
    // Title runs 128 bytes from 262 up to Album at 390.
    EXPECT_EQ(bytesOf(record).substr(262, 128), "b" + std::string(127, '\0'));
}

// Title "Hi", an empty author (a lone terminator), no copyright, description
// "Ö", no rating.
const std::string kContentDescription = kContentDescriptionGuid +
                                        "\x2E\x00\x00\x00\x00\x00\x00\x00"s
                                        "\x06\x00\x02\x00\x00\x00\x04\x00\x00\x00"s
                                        "H\x00i\x00\x00\x00"s
                                        "\x00\x00"s
                                        "\xD6\x00\x00\x00"s;

TEST(AsfContentDescription, RendersTheseBytes) {
    asf::ContentDescription description;
    description.texts[asf::ContentDescription::Title] = asf::encodeString("Hi");
    description.texts[asf::ContentDescription::Author] = asf::encodeString("");
    description.texts[asf::ContentDescription::Description] = asf::encodeString("Ö");
    EXPECT_EQ(asf::renderContentDescription(description), kContentDescription);
}

TEST(AsfContentDescription, ParsesTheseBytes) {
    const asf::ContentDescription description =
        asf::parseContentDescription(kContentDescription.substr(24));
    EXPECT_TRUE(description.complete);
    EXPECT_EQ(asf::decodeString(description.texts[asf::ContentDescription::Title]), "Hi");
    // An encoded empty text is kept as its raw terminator.
    EXPECT_EQ(description.texts[asf::ContentDescription::Author], "\0\0"s);
    EXPECT_EQ(description.texts[asf::ContentDescription::Copyright], "");
    EXPECT_EQ(asf::decodeString(description.texts[asf::ContentDescription::Description]), "Ö");

    // Lengths that run past the object keep the texts that fit.
    const asf::ContentDescription cut =
        asf::parseContentDescription(kContentDescription.substr(24, 10 + 6 + 2 + 1));
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(asf::decodeString(cut.texts[asf::ContentDescription::Title]), "Hi");
    EXPECT_EQ(cut.texts[asf::ContentDescription::Description], "");
}

// "WM/Year" = "1" as a string, "WM/TrackNumber" = 7 as a DWORD.
const std::string kExtended =
    kExtendedGuid +
    "\x5C\x00\x00\x00\x00\x00\x00\x00"s
    "\x02\x00"s
    "\x10\x00W\x00M\x00/\x00Y\x00\x65\x00\x61\x00r\x00\x00\x00"s
    "\x00\x00\x04\x00"
    "1\x00\x00\x00"s
    "\x1E\x00W\x00M\x00/\x00T\x00r\x00\x61\x00\x63\x00k\x00N\x00u\x00m\x00\x62\x00\x65\x00r\x00\x00\x00"s
    "\x03\x00\x04\x00"
    "\x07\x00\x00\x00"s;

TEST(AsfExtendedContentDescription, RendersAndParsesTheseBytes) {
    asf::ExtendedContentDescription extended;
    extended.descriptors.push_back(
        {asf::encodeString("WM/Year"), asf::kString, asf::encodeString("1")});
    extended.descriptors.push_back(
        {asf::encodeString("WM/TrackNumber"), asf::kDword, "\x07\x00\x00\x00"s});
    EXPECT_EQ(asf::renderExtendedContentDescription(extended), kExtended);

    const asf::ExtendedContentDescription parsed =
        asf::parseExtendedContentDescription(kExtended.substr(24));
    ASSERT_TRUE(parsed.complete);
    ASSERT_EQ(parsed.descriptors.size(), 2u);
    // sameName matches names regardless of letter case.
    EXPECT_TRUE(asf::sameName(parsed.descriptors[0].name, "wm/year"));
    EXPECT_EQ(asf::descriptorText(parsed.descriptors[0]), "1");
    // A DWORD value reads as its decimal text.
    EXPECT_EQ(asf::descriptorText(parsed.descriptors[1]), "7");
    EXPECT_EQ(asf::descriptorNumber(parsed.descriptors[1]), 7u);

    // A count larger than what follows keeps the descriptors that fit.
    std::string cut = kExtended.substr(24, kExtended.size() - 24 - 1);
    const asf::ExtendedContentDescription partial = asf::parseExtendedContentDescription(cut);
    EXPECT_FALSE(partial.complete);
    EXPECT_EQ(partial.descriptors.size(), 1u);
}

TEST(AsfPicture, RendersAndParsesTheseBytes) {
    const varnel::TagPicture picture{"image/png", "d", "\x89P"s};
    // Front cover, 32-bit length, MIME type and description in UTF-16LE with terminators, bytes.
    const std::string bytes =
        "\x03\x02\x00\x00\x00"
        "i\0m\0a\0g\0e\0/\0p\0n\0g\0\0\0"
        "d\0\0\0"
        "\x89P"s;
    EXPECT_EQ(asf::renderPicture(picture), bytes);
    const auto parsed = asf::parsePicture(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->first, picture);
    // The second member is the picture type byte, 3 here.
    EXPECT_EQ(parsed->second, 3u);
    // Cut anywhere, the value gives no picture rather than bytes from beyond it.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // Every prefix shorter than the whole value must fail, down to the empty one.
        EXPECT_FALSE(asf::parsePicture(bytes.substr(0, size))) << size;
    }
}

TEST(AsfReader, ReadsTheDescriptionObjects) {
    varnel::test::TempDir dir;
    const std::string file =
        header(
            {contentDescription({wideZ("Title"), wideZ("Author"), wideZ("(c)"), wideZ("Desc"), ""}),
             extendedDescription({{"WM/AlbumTitle", 0, wideZ("Album")},
                                  {"WM/Year", 0, wideZ("2001")},
                                  {"WM/Genre", 0, wideZ("Pop")},
                                  {"WM/Track", 3, le(4, 4)}})}) +
        dataObject();
    const WMATagRecord record = readFile(dir, file);
    // Valid -1 marks the record as filled.
    EXPECT_EQ(record.Valid, -1);
    EXPECT_EQ(wmaFieldText(record.Title), "Title");
    EXPECT_EQ(wmaFieldText(record.Artist), "Author");
    EXPECT_EQ(wmaFieldText(record.Description), "Desc");
    EXPECT_EQ(wmaFieldText(record.Album), "Album");
    EXPECT_EQ(wmaFieldText(record.Year), "2001");
    EXPECT_EQ(wmaFieldText(record.Genre), "Pop");
    // Without "WM/TrackNumber" the track comes from "WM/Track", as it stands.
    EXPECT_EQ(record.TrackNumber, 4);
    // Neither object maps any attribute to Extra here.
    EXPECT_EQ(wmaFieldText(record.Extra), "");
}

TEST(AsfReader, TrackNumberByTypeAndFallback) {
    struct Case {
        std::vector<Attribute> attributes;
        int track;
    };
    // WM/TrackNumber wins over WM/Track unless it is 0; a string gives its leading number before a
    // slash; a WORD counts; a DWORD above 65535, more than TrackNumber's two bytes hold, reads as
    // 0, as do a two-byte DWORD value and a byte-array value.
    const std::vector<Case> cases = {
        {{{"WM/TrackNumber", 3, le(9, 4)}, {"WM/Track", 3, le(4, 4)}}, 9},
        {{{"WM/TrackNumber", 3, le(0, 4)}, {"WM/Track", 3, le(4, 4)}}, 4},
        {{{"WM/TrackNumber", 0, wideZ("5/12")}}, 5},
        {{{"WM/TrackNumber", 0, wideZ("five")}}, 0},
        {{{"WM/TrackNumber", 5, le(11, 2)}}, 11},
        {{{"WM/TrackNumber", 3, le(70000, 4)}}, 0},
        {{{"WM/TrackNumber", 3, le(7, 2)}}, 0},  // too short for a DWORD
        {{{"wm/tracknumber", 1, "\x05"s}}, 0},   // bytes are not a number
    };
    varnel::test::TempDir dir;
    for (const Case& c : cases) {
        const WMATagRecord record =
            readFile(dir, header({extendedDescription(c.attributes)}) + dataObject());
        // The value's size labels which case failed.
        EXPECT_EQ(record.TrackNumber, c.track) << c.attributes[0].value.size();
    }
}

TEST(AsfReader, TextsComeFromEitherObjectAndAreCut) {
    varnel::test::TempDir dir;
    // An empty content description title gives way to an extended "title",
    // as FFmpeg writes it; a numeric year reads as its digits.
    const WMATagRecord record = readFile(
        dir, header({contentDescription({wideZ(""), wideZ(std::string(200, 'a')), "", "", ""}),
                     extendedDescription({{"title", 0, wideZ("From extended")},
                                          {"WM/Year", 3, le(1984, 4)},
                                          {"Description", 0, "\x71\x67\xAC\x4E\x00\x00"s}})}) +
                 dataObject());
    // The content description title is an empty text, so the extended "title" takes its place.
    EXPECT_EQ(wmaFieldText(record.Title), "From extended");
    // The 200-letter author is cut to 127, Artist's limit.
    EXPECT_EQ(wmaFieldText(record.Artist), std::string(127, 'a'));
    // The DWORD year 1984 becomes the text "1984".
    EXPECT_EQ(wmaFieldText(record.Year), "1984");
    // A text value given as raw UTF-16LE with its terminator reads back as UTF-8.
    EXPECT_EQ(wmaFieldText(record.Description), "東京");
}

namespace {

// An item of the old-style content description: kind, four bytes passed
// over, name and value lengths in characters, then both texts.
std::string oldItem(int kind, const std::string& name, const std::string& value) {
    // wide turns each ASCII character into two bytes while the lengths count characters, so each
    // length is half its text's byte count.
    return std::string(1, static_cast<char>(kind)) + "\x00\x00\x00\x00"s + le(name.size(), 2) +
           le(value.size(), 2) + wide(name) + wide(value);
}

std::string oldHeader(const std::vector<std::string>& items, std::uint64_t extraCount = 0) {
    // extraCount raises the stated item count above the items present, for the damage cases.
    std::string body = le(items.size() + extraCount, 2);
    for (const std::string& item : items) {
        body += item;
    }
    const std::string description = object(kOldDescriptionGuid, body);
    // The 16-character name is not the description's GUID, so the parser must step over this
    // object by its size to reach the description.
    const std::string other = object("0123456789abcdef", "skipped");
    // The old header head is 24 bytes of GUID and size with no object count, unlike header(),
    // whose head is 30 bytes.
    return kOldHeaderGuid + le(24 + other.size() + description.size(), 8) + other + description;
}

}  // namespace

TEST(WmaHeaderParse, ItemsByKindAndByName) {
    varnel::test::TempDir dir;
    // Kinds 1 to 4 fill Artist, Title, Extra and Description, kind 5 fills nothing, and kind 100
    // items are matched by name regardless of case, except WM/Genre, which this parser leaves
    // empty.
    const std::string file = oldHeader(
        {oldItem(1, "", "Author"), oldItem(2, "", std::string(600, 't')), oldItem(3, "", "Extra"),
         oldItem(4, "", "Description"), oldItem(5, "", "ignored"), oldItem(100, "wm/year", "1987"),
         oldItem(100, "WM/Track", "12"), oldItem(100, "WM/ALBUMTITLE", "Album"),
         oldItem(100, "WM/Genre", "not read here")});
    const WMATagRecord record = readFile(dir, file, true);
    EXPECT_EQ(record.Valid, -1);
    EXPECT_EQ(wmaFieldText(record.Artist), "Author");
    // A 600-character text keeps its first 511; the rest is passed over and
    // the next item still reads.
    EXPECT_EQ(wmaFieldText(record.Title), std::string(127, 't'));
    EXPECT_EQ(wmaFieldText(record.Extra), "Extra");
    EXPECT_EQ(wmaFieldText(record.Description), "Description");
    EXPECT_EQ(wmaFieldText(record.Year), "1987");
    EXPECT_EQ(record.TrackNumber, 12);
    EXPECT_EQ(wmaFieldText(record.Album), "Album");
    EXPECT_EQ(wmaFieldText(record.Genre), "");

    // ReadWmaTag takes the old layout through the fallback.
    WMATagRecord viaRead;
    // The t.wma written by readFile above goes through ReadWmaTag.
    ASSERT_TRUE(varnel::ReadWmaTag(dir / "t.wma", viaRead));
    EXPECT_EQ(wmaFieldText(viaRead.Extra), "Extra");
}

TEST(WmaHeaderParse, DamageEndsTheParseWithWhatWasFound) {
    varnel::test::TempDir dir;
    struct Case {
        std::string name;
        std::string bytes;
        std::string title;
        int track;
    };
    // good has title "T" and track 3 given as text.
    const std::string good = oldHeader({oldItem(2, "", "T"), oldItem(100, "WM/Track", "3")});
    std::string zeroSized = good;
    // Offset 24 + 16 is the size field of the first child, the object in front of the description.
    zeroSized.replace(24 + 16, 8, le(0, 8));  // the first object's size
    std::string tooLong = good;
    tooLong.replace(24 + 16, 8, le(1000, 8));
    std::string underSized = good;
    // 5 is smaller than the 24 bytes of an object's own GUID and size.
    underSized.replace(24 + 16, 8, le(5, 8));
    // A cut or an overstated count keeps the items read so far; a bad size in the first object
    // stops the parse before the description; "3/9" gives no track here, unlike "5/12" in the ASF
    // reader; Valid is -1 even when nothing was read.
    const std::vector<Case> cases = {
        {"whole", good, "T", 3},
        {"cut in the second item", good.substr(0, good.size() - 3), "T", 0},
        {"count above the items", oldHeader({oldItem(2, "", "T")}, 100), "T", 0},
        {"object of size 0", zeroSized, "", 0},
        {"object larger than the header", tooLong, "", 0},
        {"object smaller than its own head", underSized, "", 0},
        {"track not a number", oldHeader({oldItem(100, "WM/Track", "3/9")}), "", 0},
        {"only the header", good.substr(0, 24), "", 0},
    };
    for (const Case& c : cases) {
        const WMATagRecord record = readFile(dir, c.bytes, true);
        EXPECT_EQ(record.Valid, -1) << c.name;
        EXPECT_EQ(wmaFieldText(record.Title), c.title) << c.name;
        EXPECT_EQ(record.TrackNumber, c.track) << c.name;
    }
}

TEST(WmaReader, LeavesTheRecordAloneWithoutAttributes) {
    varnel::test::TempDir dir;
    WMATagRecord record;
    varnel::setWmaField(record.Title, "kept");
    for (const std::string& bytes :
         {""s, "RIFF....WAVE"s, kHeaderGuid + le(29, 8) + "\x00\x00\x00\x00\x01\x02"s,
          kOldHeaderGuid.substr(0, 10)}) {
        varnel::test::writeFile(dir / "x.wma", bytes);
        EXPECT_FALSE(varnel::ReadWmaTag(dir / "x.wma", record));
    }
    // A missing file and a directory return false here rather than throw.
    EXPECT_FALSE(varnel::ReadWmaTag(dir / "missing.wma", record));
    EXPECT_FALSE(varnel::ReadWmaTag(dir.path(), record));  // a folder
    EXPECT_EQ(wmaFieldText(record.Title), "kept");
    // Valid stays at its default 0, since no attempt filled the record.
    EXPECT_EQ(record.Valid, 0);
}

TEST(AsfWriter, RewritesTheHeaderAroundTheDataUnchanged) {
    varnel::test::TempDir dir;
    const std::string padding = object(kPaddingGuid, std::string(10, '\0'));
    const std::string rest = dataObject() + "index bytes after the data";
    const std::string input =
        header({fileProperties(1234),
                contentDescription({wideZ("old"), wideZ("x"), wideZ("(c)"), "", wideZ("R")}),
                padding,
                extendedDescription({{"title", 0, wideZ("old")},
                                     {"Foo", 0, wideZ("bar")},
                                     {"date", 0, wideZ("1999")},
                                     {"WM/Track", 3, le(2, 4)}})}) +
        rest;
    // The size field is eight bytes whatever its value, so the first call with 0 gives the length
    // and the second call puts it in.
    const auto expectedWithSize = [&](std::uint64_t size) {
        // The content description keeps "(c)" and "R", takes T and A, and its description becomes
        // a lone terminator; padding stays in place; "title" and "date" go, Foo and WM/Track stay,
        // and album, year, genre and track are appended.
        return header({fileProperties(size),
                       contentDescription(
                           {wideZ("T"), wideZ("A"), wideZ("(c)"), wideZ(""), wideZ("R")}),
                       padding,
                       extendedDescription({{"Foo", 0, wideZ("bar")},
                                            {"WM/Track", 3, le(2, 4)},
                                            {"WM/AlbumTitle", 0, wideZ("B")},
                                            {"WM/Year", 0, wideZ("2000")},
                                            {"WM/Genre", 0, wideZ("G")},
                                            {"WM/TrackNumber", 3, le(5, 4)}})}) +
               rest;
    };
    const std::string expected = expectedWithSize(expectedWithSize(0).size());

    const std::filesystem::path file = dir / "t.wma";
    varnel::test::writeFile(file, input);
    WMATagRecord record;
    varnel::setWmaField(record.Title, "T");
    varnel::setWmaField(record.Artist, "A");
    varnel::setWmaField(record.Album, "B");
    varnel::setWmaField(record.Year, "2000");
    varnel::setWmaField(record.Genre, "G");
    record.TrackNumber = 5;
    ASSERT_TRUE(varnel::WriteWmaTag(file, record));
    EXPECT_EQ(varnel::test::readFile(file), expected);
    varnel::test::saveFuzzSeed("fuzz_wma", file);
}

TEST(AsfWriter, AnOutputGetsTheFieldsBeyondTheRecordAndNothingEmpty) {
    const std::string rest = dataObject() + "audio";
    const std::string input =
        header({fileProperties(0), extendedDescription({{"WM/Composer", 0, wideZ("old")},
                                                        {"WM/Picture", 1, "old"},
                                                        {"Foo", 0, wideZ("bar")}})}) +
        rest;
    // Disc and DiscTotal combine into one WM/PartOfSet "1/2".
    varnel::MoreTags more;
    more.Disc = "1";
    more.DiscTotal = "2";
    more.Composer = "C";
    more.Picture = varnel::TagPicture{"image/png", "", "\x89P"s};
    // The old WM/Composer and WM/Picture leave their places while Foo keeps its own; new values
    // follow it, and a content description with five zero lengths is added after the extended
    // object, the input having none.
    const auto expectedWithSize = [&](std::uint64_t size) {
        // No empty album, year or genre, no track number 0, no empty texts.
        return header({fileProperties(size),
                       extendedDescription({{"Foo", 0, wideZ("bar")},
                                            {"WM/PartOfSet", 0, wideZ("1/2")},
                                            {"WM/Composer", 0, wideZ("C")},
                                            {"WM/Picture", 1, asf::renderPicture(*more.Picture)}}),
                       contentDescription({"", "", "", "", ""})}) +
               rest;
    };
    WMATagRecord record;
    varnel::TagSource source = varnel::TagSource::inMemory(input, "t.wma");
    varnel::StringSink out;
    ASSERT_TRUE(varnel::writeWmaTag(source, out, record, &more));
    EXPECT_EQ(out.bytes, expectedWithSize(expectedWithSize(0).size()));
}

// A picture too large for an attribute goes into a metadata library, in the
// header extension the file has (a picture there before is replaced) or in a
// new one; the reader finds it there.
TEST(AsfWriter, ALargePictureGoesIntoTheMetadataLibrary) {
    const std::string extensionGuid =
        "\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65"s;
    const std::string reserved =
        "\x11\xD2\xD3\xAB\xBA\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65\x06\x00"s;
    const std::string libraryGuid =
        "\x94\x1C\x23\x44\x98\x94\xD1\x49\xA1\x41\x1D\x13\x4E\x45\x70\x54"s;
    // A library object with one record, whose four-byte value length, unlike the two-byte one in
    // extendedDescription, lets a value exceed 65535 bytes.
    const auto library = [&](const std::string& name, const std::string& value) {
        return object(libraryGuid, le(1, 2) + le(0, 2) + le(0, 2) + le(wideZ(name).size(), 2) +
                                       le(1, 2) + le(value.size(), 4) + wideZ(name) + value);
    };
    // Reserved bytes, then the byte length of the nested objects, then the objects.
    const auto extension = [&](const std::string& objects) {
        return object(extensionGuid, reserved + le(objects.size(), 4) + objects);
    };
    varnel::MoreTags more;
    // 70000 bytes of data, beyond the 65535 an attribute's two-byte value length can state.
    more.Picture = varnel::TagPicture{"image/png", "", "\x89PNG" + std::string(70000, 'x')};
    const std::string value = asf::renderPicture(*more.Picture);
    const std::string rest = dataObject() + "audio";
    // Without an extension, the empty content and extended descriptions and then a new extension
    // holding the library are added; with one, it keeps its place, its old picture is replaced and
    // the two descriptions follow it.
    const struct {
        const char* name;
        std::vector<std::string> before, after;
    } cases[] = {
        {"no header extension",
         {fileProperties(0)},
         {fileProperties(0), contentDescription({"", "", "", "", ""}), extendedDescription({}),
          extension(library("WM/Picture", value))}},
        {"an old picture in the library",
         {fileProperties(0), extension(library("WM/Picture", "old"))},
         {fileProperties(0), extension(library("WM/Picture", value)),
          contentDescription({"", "", "", "", ""}), extendedDescription({})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = header(c.before) + rest;
        std::vector<std::string> after = c.after;
        // The header built with the placeholder properties gives the final size, which the
        // fixed-width size field cannot change; after[0] then takes it.
        const std::string sized = header(after) + rest;
        after[0] = fileProperties(sized.size());
        varnel::TagSource source = varnel::TagSource::inMemory(input, "t.wma");
        varnel::StringSink out;
        ASSERT_TRUE(varnel::writeWmaTag(source, out, WMATagRecord{}, &more));
        const std::string expected = header(after) + rest;
        // The first differing offset is reported, since outputs over 70000 bytes would be too long
        // to print usefully.
        const auto differ =
            std::mismatch(out.bytes.begin(), out.bytes.end(), expected.begin(), expected.end());
        EXPECT_TRUE(out.bytes == expected)
            << "first difference at byte " << (differ.first - out.bytes.begin()) << " of "
            << out.bytes.size() << " and " << expected.size();

        // The output is read back from memory, and the attribute reader must find the picture in
        // the library.
        varnel::TagSource written = varnel::TagSource::inMemory(out.bytes, "t.wma");
        varnel::MoreTags read;
        ASSERT_TRUE(varnel::readAsfAttributes(written, &read));
        EXPECT_EQ(read.Picture, more.Picture);
    }
}
