// The theme file reader on exact bytes, the writer's exact bytes, and the two
// together on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <future>

#include "TestSupport.h"
#include "base/Error.h"
#include "theme/ThemeFile.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace varnel::test;
using namespace varnel::theme;

namespace {

// Four bytes, least significant first: le(24) gives 18 00 00 00.
std::string le(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
            static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// Header with a given size field and first record offset; bytes 0-11 and 16-19
// are left as zeros, which the reader must not care about.
std::string header(std::uint32_t first, std::uint32_t size = 24) {
    // The size field sits at offset 12 and the first record offset at 20, so header(24) puts the
    // first record right after the 24 header bytes.
    return std::string(12, '\0') + le(size) + le(0) + le(first);
}

// A 77-byte entry record.
std::string record(const std::string& name, std::uint8_t kind, std::uint32_t dataOffset,
                   std::uint32_t dataSize, std::uint32_t next) {
    // The name is zero-padded, or cut, to 64 bytes; the kind byte sits at 64, data offset at 65,
    // data size at 69 and next-record offset at 73, 77 bytes in all.
    std::string field = name;
    field.resize(64, '\0');
    return field + static_cast<char>(kind) + le(dataOffset) + le(dataSize) + le(next);
}

// The terminator used throughout: no name, no data and a next offset of 0.
const std::string kEnd = record("", 0, 0, 0, 0);

// The static counter and directory keep seed file names unique across every call for the life of
// the program.
void saveSeed(const std::string& bytes) {
    static int counter = 0;
    static TempDir dir;
    const fs::path file = dir / ("theme-" + std::to_string(counter++) + ".bin");
    writeFile(file, bytes);
    saveFuzzSeed("fuzz_theme", file);
}

// headerValid defaults to true; only the cases with a bad header set it false.
struct ParseCase {
    const char* what;
    std::string bytes;
    ThemeData expected;
    bool headerValid = true;
};

std::vector<ParseCase> parseCases() {
    std::vector<ParseCase> cases;
    // Records start at 24; one record plus 4 bytes of data per step below.
    cases.push_back({"a single terminating record", header(24) + kEnd, {}});
    // The one-byte data lies at 101 (24 + 77) and the terminator at 102; any non-zero byte, 2
    // here, reads as true.
    cases.push_back({"a boolean byte 2 reads as true",
                     header(24) + record("ButtonTransparentBool", 2, 101, 1, 102) + "\x02" + kEnd,
                     {.booleans = {{"ButtonTransparentBool", true}}}});
    cases.push_back({"a colour keeps its stored integer",
                     header(24) + record("FormBorderColor", 1, 101, 4, 105) + le(0x00C82C00) + kEnd,
                     {.integers = {{"FormBorderColor", 0x00C82C00}}}});
    // 0xFFFFFFFE read as a signed 32-bit value is -2.
    cases.push_back({"integers are signed",
                     header(24) + record("TitleBarButtonRightOffsetInt", 1, 101, 4, 105) +
                         le(0xFFFFFFFE) + kEnd,
                     {.integers = {{"TitleBarButtonRightOffsetInt", -2}}}});
    {
        // Three entries whose records and data lie in no particular order:
        // data first, then the records from the last back to the first.
        const std::string data = "BM\x01\x02"s + "Ocean" + le(7);  // 24..37
        // Data spans 24..36: image at 24 (4 bytes), text at 28 (5), integer at 33 (4). r3 = 37, r2
        // = 114, r1 = 191, end = 268, so the chain runs r1, r2, r3, end, backwards through the
        // file.
        const std::uint32_t r3 = 24 + data.size(), r2 = r3 + 77, r1 = r2 + 77, end = r1 + 77;
        cases.push_back({"a chain of three entries anywhere in the file",
                         header(r1) + data + record("FormMinWidthInt", 1, 33, 4, end) +
                             record("Author", 3, 28, 5, r3) + record("ButtonImage", 0, 24, 4, r2) +
                             kEnd,
                         {.images = {{"ButtonImage", {'B', 'M', 1, 2}}},
                          .integers = {{"FormMinWidthInt", 7}},
                          .texts = {{"Author", "Ocean"}}}});
    }
    // AInt at 24 points to BInt at 101, which points back to 24; both share the data at 178 (24 +
    // 77 + 77), and the revisit stops the chain.
    cases.push_back(
        {"a chain that loops back ends at the second visit",
         header(24) + record("AInt", 1, 178, 4, 101) + record("BInt", 1, 178, 4, 24) + le(5),
         {.integers = {{"AInt", 5}, {"BInt", 5}}}});
    cases.push_back({"a record pointing at itself",
                     header(24) + record("AInt", 1, 101, 4, 24) + le(5),
                     {.integers = {{"AInt", 5}}}});
    // The file is 259 bytes long, so BigImage's 4000 bytes from 178 run past its end; the chain
    // stops there and only AInt, read before it, is kept.
    cases.push_back({"an entry whose data lies past the end ends the chain",
                     header(24) + record("AInt", 1, 178, 4, 101) +
                         record("BigImage", 0, 178, 4000, 182) + le(9) + kEnd,
                     {.integers = {{"AInt", 9}}}});
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would look in range if the sum were not
    // checked.
    cases.push_back({"data whose offset and size wrap around 32 bits",
                     header(24) + record("BigImage", 0, 0xFFFFFFF0u, 0x20, 101) + kEnd,
                     {}});
    cases.push_back({"a record past the end ends the chain",
                     header(24) + record("AInt", 1, 101, 4, 0x7FFFFFF0u) + le(1),
                     {.integers = {{"AInt", 1}}}});
    // The terminator is one byte short of 77, so it cannot be read; the entry before it still
    // counts.
    cases.push_back({"a record cut short by the end of the file",
                     header(24) + record("AInt", 1, 101, 4, 105) + le(1) + kEnd.substr(0, 76),
                     {.integers = {{"AInt", 1}}}});
    cases.push_back({"a first record outside the file", header(0xFFFFFFFFu), {}});
    // A header whose size field is 25 rather than 24 is refused as a whole, so the intact record
    // after it is not read.
    cases.push_back({"a header size of 25 is not valid",
                     header(24, 25) + record("AInt", 1, 101, 4, 105) + le(1) + kEnd,
                     {},
                     false});
    // Sixteen bytes whose size field says 24, shorter than the header itself.
    cases.push_back(
        {"a file shorter than a header", "\0\0\0\0\0\0\0\0\0\0\0\0\x18\0\0\0"s, {}, false});
    cases.push_back({"an empty file", "", {}, false});
    // ThreeInt's data is 101..103 and its next record is at 104; TwoBool's data is at 181 and
    // OkBool's at 260, with the terminator at 261. An integer needs exactly 4 bytes and a boolean
    // exactly 1; the others are dropped and the chain goes on.
    cases.push_back({"an integer of 3 bytes and a boolean of 2 are skipped, the chain goes on",
                     header(24) + record("ThreeInt", 1, 101, 3, 104) + "\1\2\3" +
                         record("TwoBool", 2, 181, 2, 183) + "\1\1" +
                         record("OkBool", 2, 260, 1, 261) + "\0"s + kEnd,
                     {.booleans = {{"OkBool", false}}}});
    // A name filling all 64 bytes with no terminating zero is read as all 64 characters.
    cases.push_back({"a name of exactly 64 bytes without a zero byte",
                     header(24) + record(std::string(64, 'N'), 3, 101, 2, 103) + "hi" + kEnd,
                     {.texts = {{std::string(64, 'N'), "hi"}}}});
    // Kind 9 is skipped; AInt follows at 105 with its data at 182.
    cases.push_back({"an unknown kind is skipped",
                     header(24) + record("Future", 9, 101, 4, 105) + le(1) +
                         record("AInt", 1, 182, 4, 186) + le(2) + kEnd,
                     {.integers = {{"AInt", 2}}}});
    cases.push_back({"an entry without a name is skipped",
                     header(24) + record("", 1, 101, 4, 105) + le(1) + kEnd,
                     {}});
    // The maps ignore letter case, so the second record's name matches the first and its value 2
    // is dropped.
    cases.push_back({"of two entries whose names differ in case the first counts",
                     header(24) + record("FormBorderColor", 1, 101, 4, 105) + le(1) +
                         record("FORMBORDERCOLOR", 1, 182, 4, 186) + le(2) + kEnd,
                     {.integers = {{"FormBorderColor", 1}}}});
    // A next offset of 0 ends the chain before this record is stored, so its out-of-range data
    // offset is never reached, even though it has a name.
    cases.push_back({"the terminating record's data is never read",
                     header(24) + record("Last", 1, 0xFFFFFF00u, 4, 0),
                     {}});
    // Text data is kept byte for byte, zero byte, newline and 0xFF included.
    cases.push_back({"a text may hold any bytes",
                     header(24) + record("Note", 3, 101, 4, 105) + "a\0\n\xff"s + kEnd,
                     {.texts = {{"Note", "a\0\n\xff"s}}}});
    return cases;
}

}  // namespace

TEST(ThemeFileParse, TheseBytes) {
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.what);
        saveSeed(c.bytes);
        // inspectThemeFile returns the data together with header validity and problems;
        // parseThemeFile must give the same data.
        const ParseReport report = inspectThemeFile(c.bytes);
        EXPECT_EQ(report.headerValid, c.headerValid);
        EXPECT_EQ(report.data, c.expected);
        EXPECT_EQ(parseThemeFile(c.bytes), c.expected);
        // Whatever was read can be written and reads back the same.
        EXPECT_EQ(parseThemeFile(renderThemeFile(report.data)), report.data);
    }
}

TEST(ThemeFileParse, DamageIsReported) {
    // The self-pointing record from the parse cases must give exactly one problem mentioning
    // "already read"; a clean file gives none.
    const std::string loop = header(24) + record("AInt", 1, 101, 4, 24) + le(5);
    const ParseReport report = inspectThemeFile(loop);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(report.problems[0].find("already read"), std::string::npos) << report.problems[0];
    EXPECT_TRUE(inspectThemeFile(header(24) + kEnd).problems.empty());
}

TEST(ThemeFileParse, EntriesSharingDataCannotMultiplyIt) {
    // 2000 records all naming one 64 KiB block: copying each would take 128 MiB.
    const std::uint32_t count = 2000, blockSize = 65536;
    // The block starts after the 2000 records and the terminator: 24 + 2001 × 77 = 154101.
    const std::uint32_t block = 24 + (count + 1) * 77;
    std::string bytes = header(24);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Record i sits at 24 + i × 77 and points at the next, so the chain runs through every
        // record in order.
        bytes += record("Image" + std::to_string(i), 0, block, blockSize, 24 + (i + 1) * 77);
    }
    bytes += kEnd + std::string(blockSize, 'x');
    const ThemeData data = parseThemeFile(bytes);
    std::size_t copied = 0;
    for (const auto& [name, image] : data.images) {
        copied += image.size();
    }
    EXPECT_GE(data.images.size(), 1u);
    // The file is about 219637 bytes long, so at most three full 64 KiB copies fit under this
    // bound, while at least one image must still be kept.
    EXPECT_LE(copied, bytes.size());
}

TEST(ThemeFileRender, TheseBytes) {
    // Entries of three kinds, one each, to check the order and offsets of the rendered records.
    const ThemeData data{.integers = {{"FormBorderWidthInt", 3}},
                         .booleans = {{"ButtonTransparentBool", true}},
                         .texts = {{"Author", "Me"}}};
    // Integers, then booleans, then texts, each record followed by its data.
    const std::string expected = "VarnelTheme\0"s + le(24) + le(1) + le(24) +
                                 record("FormBorderWidthInt", 1, 101, 4, 105) + le(3) +
                                 record("ButtonTransparentBool", 2, 182, 1, 183) + "\x01" +
                                 record("Author", 3, 260, 2, 262) + "Me" + kEnd;
    EXPECT_EQ(renderThemeFile(data), expected);
    // Empty data gives the header and the terminator only.
    EXPECT_EQ(renderThemeFile({}), "VarnelTheme\0"s + le(24) + le(1) + le(24) + kEnd);
}

TEST(ThemeFileRender, RefusesNamesItCannotStore) {
    const struct {
        const char* what;
        std::string name;
        std::string cause;
    } cases[] = {
        {"longer than 64 bytes", std::string(65, 'a'), "longer than 64 bytes"},
        {"with a zero byte", "Form\0Color"s, "zero byte"},
        {"empty", "", "needs a name"},
    };
    TempDir dir;
    // renderThemeFile must throw Error naming the cause; writeThemeFile must throw FileError
    // naming both the path and the cause, and create no file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ThemeData data{.texts = {{c.name, "x"}}};
        try {
            renderThemeFile(data);
            ADD_FAILURE() << "renderThemeFile took the name";
        } catch (const varnel::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
        }
        const fs::path file = dir / "refused.vtheme";
        try {
            writeThemeFile(file, data);
            ADD_FAILURE() << "writeThemeFile took the name";
        } catch (const varnel::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(ThemeFileWriter, RoundTripThroughDisk) {
    TempDir dir;
    // 3002 bytes: 'B', 'M', then i × 7 cut to a byte.
    std::vector<std::uint8_t> bmp = {'B', 'M'};
    for (int i = 0; i < 3000; ++i) {
        bmp.push_back(static_cast<std::uint8_t>(i * 7));
    }
    // Includes an empty image, INT_MIN and INT_MAX, a 64-byte name and a text holding CR, LF and a
    // zero byte.
    const ThemeData data{
        .images = {{"TitleBarButtonImage", bmp}, {"Empty", {}}},
        .integers = {{"FormBorderColor", 0x7F7F7F},
                     {"Low", INT_MIN},
                     {"High", INT_MAX},
                     {"Minus", -1}},
        .booleans = {{"ButtonTransparentBool", true}, {"TitleBarButtonTransparentBool", false}},
        .texts = {{std::string(64, 'T'), "Größe\r\n\0x"s}, {"Blank", ""}},
    };
    const fs::path file = dir / "round.vtheme";
    writeThemeFile(file, data);
    saveFuzzSeed("fuzz_theme", file);
    const std::string bytes = readFile(file);
    EXPECT_EQ(bytes.substr(0, 12), "VarnelTheme\0"s);
    EXPECT_EQ(le32(bytes, 12), 24u);
    // le32 comes from the test support, reading the 32-bit value at 16 that the writer sets to 1.
    EXPECT_EQ(le32(bytes, 16), 1u);
    // The terminating record is the last thing in the file.
    EXPECT_EQ(bytes.substr(bytes.size() - 77), kEnd);

    const ParseReport report = inspectThemeFile(bytes);
    EXPECT_TRUE(report.problems.empty());
    EXPECT_EQ(report.data, data);
    EXPECT_EQ(readThemeFile(file), data);

    // Writing again replaces the file as a whole.
    writeThemeFile(file, ThemeData{.booleans = {{"OnlyBool", true}}});
    EXPECT_EQ(readThemeFile(file), (ThemeData{.booleans = {{"OnlyBool", true}}}));
}

// The maps use CaseInsensitiveLess, so any letter case of a name finds the same entry.
TEST(ThemeFileLookup, NamesIgnoreLetterCase) {
    const ThemeData data = parseThemeFile(header(24) + record("FormBorderColor", 1, 101, 4, 105) +
                                          le(0x123456) + kEnd);
    for (const char* key : {"FormBorderColor", "formbordercolor", "FORMBORDERCOLOR"}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(data.integers.count(key), 1u);
        EXPECT_EQ(data.integers.at(key), 0x123456);
    }
    const CaseInsensitiveLess less;
    EXPECT_FALSE(less("abc", "ABC"));
    EXPECT_FALSE(less("ABC", "abc"));
    // "ab" equals the start of "ABC" once folded and is shorter, so it sorts first.
    EXPECT_TRUE(less("ab", "ABC"));
    EXPECT_TRUE(less("[", "a"));  // '[' sorts below letters whether or not they fold
    // Only ASCII letters fold; other bytes are compared as they are.
    EXPECT_TRUE(less("\xc4"s, "\xe4"s) != less("\xe4"s, "\xc4"s));
}

TEST(ThemeFileRead, RefusesWhatIsNotAThemeFileOnDisk) {
    TempDir dir;
    const fs::path fifo = dir / "pipe.vtheme";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path large = dir / "large.vtheme";
    writeFile(large, header(24) + kEnd);
    // One byte over the limit is refused; atLimit, padded with zeros after its terminator to
    // exactly the limit, must still be read.
    fs::resize_file(large, maxThemeFileSize + 1);
    const fs::path atLimit = dir / "limit.vtheme";
    writeFile(atLimit, header(24) + record("AInt", 1, 101, 4, 105) + le(4) + kEnd);
    fs::resize_file(atLimit, maxThemeFileSize);

    const struct {
        fs::path file;
        const char* cause;
    } cases[] = {
        {fifo, "not a regular file"},
        {dir.path(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir / "missing.vtheme", "No such file or directory"},
        {large, "too large"},
    };
    // Each case must fail with a FileError whose message starts with the path, ": " and the cause.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        // A FIFO must be refused at once, not wait for a writer.
        auto result = std::async(std::launch::async, [&] {
            try {
                readThemeFile(c.file);
                return std::string("read");
            } catch (const varnel::FileError& e) {
                return std::string(e.what());
            }
        });
        // The ten-second wait turns a read that blocks into a failed assertion instead of a hung
        // test.
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const std::string message = result.get();
        // rfind from position 0 returns 0 only if the message starts with that text.
        EXPECT_EQ(message.rfind(c.file.string() + ": " + c.cause, 0), 0u) << message;
    }
    EXPECT_EQ(readThemeFile(atLimit), (ThemeData{.integers = {{"AInt", 4}}}));
}
