/*
 * Exercises FileSettingsStore reads against files on disk. A hand-edited file full of parsing
 * traps is written in four forms (LF, CRLF, no final line end, a leading byte order mark with
 * CRLF), and every row of kReads is read from each form, so the same answers must hold whatever
 * the line ends. Further tests cover a missing file, the 2047-character cut on strings, re-reading
 * the file on every call, errors for unreadable files and FIFOs, and warnings for stored values
 * out of range.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <variant>

#include "TestSupport.h"
#include "base/Error.h"
#include "settings/FileSettingsStore.h"

namespace fs = std::filesystem;
using varnel::FileSettingsStore;
using varnel::test::TempDir;

namespace {

// A hand-edited file with the traps a reader must get right.
const char* const kHandEdited =
    "; written by hand\n"
    "orphan=1\n"
    "[mp3]\n"
    "bitrate=0x1F\n"
    "channel = abc\n"
    "Frequency=2\n"
    "quality=\n"
    "[OGG]\n"
    "bitrate=3\n"
    "[ MP3Expert ]\n"
    "Bit=2\n"
    "short=0\n"
    "allow=1\n"
    "crc=0X0a\n"
    "[wav]\n"
    "bit=0\n"
    "[Main]\n"
    "\tPath = /music/M\xC3\xBCsik \xE6\x97\xA5\xE6\x9C\xAC  \n"
    "[Mp3]\n"
    "bitrate=12\n"
    "extra=7\n"
    "[x]\n"
    ";commented=5\n"
    "# hashed=5\n"
    "k=a=b\n"
    "hexonly=0x\n"
    "neg=-17\n"
    "plus=+5\n"
    "big=2147483648\n"
    "small=-2147483648\n"
    "hexbig=0xFFFFFFFF\n"
    "hexover=0x100000000\n"
    "hexbad=0x1G\n"
    "hexneg=-0x10\n"
    "spaced=  12  \n"
    "inner=1 2\n"
    "trailing=12abc\n"
    "float=1.5\n"
    "quoted=\"  padded  \"\n"
    "single='x'\n"
    "lonequote=\"\n"
    "dup=first\n"
    "DUP=second\n"
    "noequals\n"
    "=nokey\n"
    "[broken\n"
    "afterbroken=1\n";

using Value = std::variant<int, bool, std::string>;

// One expectation: read section and key with defaultValue and get expected. The variant
// alternative of defaultValue picks the typed read, and expected must hold the same alternative
// for EXPECT_EQ to pass.
struct Read {
    const char* section;
    const char* key;
    Value defaultValue;
    Value expected;
};

// Points worth tracing: the file holds the mp3 section twice, as "[mp3]" and "[Mp3]". bitrate is
// 0x1F = 31 in the first and 12 in the second, and 31 wins, yet extra, found only in the second,
// is still read. "[ MP3Expert ]" is found as MP3Expert, so blanks inside the brackets are dropped.
// hexbig shows hexadecimal taken as 32 bits: 0xFFFFFFFF reads as -1, while decimal 2147483648
// falls back to the default.
const Read kReads[] = {
    {"mp3", "bitrate", 9, 31},                            // hexadecimal
    {"MP3", "BITRATE", 9, 31},                            // names without regard to case
    {"mp3", "channel", 1, 1},                             // not a number: the default
    {"mp3", "channel", true, true},                       // also for booleans
    {"mp3", "channel", false, false},                     //
    {"mp3", "frequency", 7, 2},                           // the file's spelling differs
    {"mp3", "quality", 5, 5},                             // empty value is no number
    {"mp3", "quality", std::string("d"), std::string()},  // but an empty string
    {"ogg", "bitrate", 9, 3},                             // same key, other section
    {"ogg", "quality", 300, 300},                         // only in the mp3 section
    {"MP3Expert", "Bit", false, true},                    // 2 is true
    {"MP3Expert", "short", true, false},                  // 0 is false
    {"MP3Expert", "allow", false, true},                  // 1 is true
    {"MP3Expert", "crc", 0, 10},                          // "0X"
    {"MP3Expert", "bit", false, true},  // "Bit" and "bit" are one key in a section
    {"wav", "bit", 1, 0},               // and another key in another section
    {"wav", "Bit", 1, 0},               //
    {"Main", "Path", std::string("C:\\My Music"),
     std::string("/music/M\xC3\xBCsik \xE6\x97\xA5\xE6\x9C\xAC")},  // trimmed, UTF-8 kept
    {"mp3", "extra", 0, 7},                                         // from a repeated section
    {"", "orphan", 4, 4},                           // a key before any section belongs to none
    {"x", "commented", 4, 4},                       //
    {"x", ";commented", 4, 4},                      //
    {"x", "# hashed", 4, 4},                        //
    {"x", "k", std::string(), std::string("a=b")},  // the first "=" splits
    {"x", "hexonly", 4, 4},                         // "0x" alone is no number
    {"x", "neg", 4, -17},                           //
    {"x", "plus", 4, 5},                            //
    {"x", "big", 4, 4},                             // beyond 32 bits
    {"x", "small", 4, -2147483647 - 1},             //
    {"x", "hexbig", 4, -1},                         // hexadecimal is 32 bits
    {"x", "hexover", 4, 4},                         //
    {"x", "hexbad", 4, 4},                          //
    {"x", "hexneg", 4, 4},                          //
    {"x", "spaced", 4, 12},                         //
    {"x", "inner", 4, 4},                           //
    {"x", "trailing", 4, 4},                        //
    {"x", "float", 4, 4},                           //
    {"x", "quoted", std::string(), std::string("  padded  ")},
    {"x", "single", std::string(), std::string("x")},
    {"x", "lonequote", std::string(), std::string("\"")},
    {"x", "dup", std::string(), std::string("first")},  // the first of two wins
    {"x", "noequals", std::string("d"), std::string("d")},
    {"x", "", std::string("d"), std::string("d")},
    {"x", "afterbroken", 4, 1},      // a header without "]" is just a line
    {"nosection", "bitrate", 9, 9},  //
    {"mp3", "nokey", 9, 9},          //
};

// Dispatches on the default's type to readInteger, readBool or readString, and wraps the answer in
// the same Value alternative.
Value readValue(const FileSettingsStore& store, const Read& read) {
    return std::visit(
        [&](const auto& fallback) -> Value {
            using T = std::decay_t<decltype(fallback)>;
            if constexpr (std::is_same_v<T, int>) {
                return store.readInteger(read.section, read.key, fallback);
            } else if constexpr (std::is_same_v<T, bool>) {
                return store.readBool(read.section, read.key, fallback);
            } else {
                return store.readString(read.section, read.key, fallback);
            }
        },
        read.defaultValue);
}

// Replaces each '\n' with lineEnd, so "a\nb" with "\r\n" becomes "a\r\nb"; every other character
// is copied unchanged.
std::string withLineEnds(const std::string& text, const std::string& lineEnd) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? lineEnd : std::string(1, c);
    }
    return out;
}

struct Variant {
    const char* name;
    std::string text;
};

// gtest prints parameters through this, so a failure names the variant instead of dumping the
// whole file text.
void PrintTo(const Variant& value, std::ostream* out) {
    *out << value.name;
}

class SettingsRead : public ::testing::TestWithParam<Variant> {};

}  // namespace

TEST_P(SettingsRead, HandEditedFile) {
    TempDir dir;
    varnel::test::writeFile(dir / "Varnel.ini", GetParam().text);
    const FileSettingsStore store(dir / "Varnel.ini");
    for (const Read& read : kReads) {
        // SCOPED_TRACE adds the section and key to any failure, since one test checks every row of
        // kReads.
        SCOPED_TRACE(std::string("[") + read.section + "] " + read.key);
        EXPECT_EQ(readValue(store, read), read.expected);
    }
}

// The last lambda names each instance after its variant, such as HandEditedFile/CrLf.
// NoFinalLineEnd appends a last line without a line end; no row reads it, but every row must still
// come out the same.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, SettingsRead,
    ::testing::Values(Variant{"Lf", kHandEdited},
                      Variant{"CrLf", withLineEnds(kHandEdited, "\r\n")},
                      Variant{"NoFinalLineEnd", std::string(kHandEdited) + "last=1"},
                      Variant{"ByteOrderMark", "\xEF\xBB\xBF" + withLineEnds(kHandEdited, "\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRead, MissingFileGivesDefaultsAndCreatesNothing) {
    TempDir dir;
    const fs::path file = dir / "Varnel" / "Varnel.ini";
    // Neither the file nor its folder exists. Reads give the defaults passed in, the typed read of
    // kOggQuality gives its table default 300, and reading must not create the folder.
    const FileSettingsStore store(file);
    EXPECT_EQ(store.readInteger("mp3", "bitrate", 9), 9);
    EXPECT_EQ(store.readBool("MP3VBR", "vbrck", true), true);
    EXPECT_EQ(store.readString("Main", "Path", "/m"), "/m");
    EXPECT_EQ(store.read(varnel::keys::kOggQuality), 300);
    EXPECT_FALSE(fs::exists(dir / "Varnel"));
}

TEST(SettingsRead, LongStringsAreCutAt2047Characters) {
    TempDir dir;
    std::string accents;
    // 3000 two-byte characters make 6000 bytes. The cut counts characters, so 2047 of them
    // survive, which is 4094 bytes.
    for (int i = 0; i < 3000; ++i) {
        accents += "\xC3\xA9";  // two bytes, one character
    }
    varnel::test::writeFile(dir / "a.ini", "[s]\nascii=" + std::string(2048, 'a') +
                                               "\nexact=" + std::string(2047, 'b') +
                                               "\naccents=" + accents + "\n");
    const FileSettingsStore store(dir / "a.ini");
    // 2048 characters lose one, while exactly 2047 keep all.
    EXPECT_EQ(store.readString("s", "ascii", ""), std::string(2047, 'a'));
    EXPECT_EQ(store.readString("s", "exact", ""), std::string(2047, 'b'));
    EXPECT_EQ(store.readString("s", "accents", ""), accents.substr(0, 2 * 2047));
}

TEST(SettingsRead, EveryReadSeesTheFileAsItIsNow) {
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    FileSettingsStore writer(file);
    // No value is cached between calls: the reader sees the writer's change and then a change made
    // to the file directly.
    const FileSettingsStore reader(file);
    writer.writeInteger("wma", "format", 46);
    EXPECT_EQ(reader.readInteger("wma", "format", 9), 46);
    varnel::test::writeFile(file, "[wma]\nformat=3\n");  // an edit by hand meanwhile
    EXPECT_EQ(reader.readInteger("wma", "format", 9), 3);
}

TEST(SettingsRead, AFileThatCannotBeReadIsReported) {
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    varnel::test::writeFile(file, "[mp3]\nbitrate=3\n");
    // The folder goes to an unprivileged user and the file loses every permission. The read runs
    // as that user, since a privileged user may read the file regardless of its mode.
    varnel::test::chownToUnprivileged(dir.path());
    fs::permissions(file, fs::perms::none);
    // Result codes: 0 for a FileError with the expected message, 1 when the read succeeds, 2 for
    // any other message.
    const int result = varnel::test::runUnprivileged([&] {
        try {
            FileSettingsStore(file).readInteger("mp3", "bitrate", 9);
            return 1;
        } catch (const varnel::FileError& e) {
            return std::string(e.what()) == "Cannot read " + file.string() + ": Permission denied"
                       ? 0
                       : 2;
        }
    });
    EXPECT_EQ(result, 0);
}

TEST(SettingsRead, ValuesOutOfRangeAreReplacedAndToldOnce) {
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    varnel::test::writeFile(file,
                            "[mp3]\nbitrate=99999\nquality=abc\nchannel=2\n[Rm]\nformat=-1\n");
    FileSettingsStore store(file);
    std::vector<std::string> warnings;
    store.setWarningSink([&](const std::string& text) { warnings.push_back(text); });
    // Two passes of the same reads: a warning comes once per stored value, so there are three, not
    // six. Channel 2 lies in range and gives none.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(store.readInRange(varnel::keys::kMp3Bitrate), 9);
        EXPECT_EQ(store.readInRange(varnel::keys::kMp3Quality), 5);
        EXPECT_EQ(store.readInRange(varnel::keys::kMp3Channel), 2);
        EXPECT_EQ(store.readInRange(varnel::keys::kRmCodec), 0);
    }
    // Each warning names the file, the section and key, the stored text, the range or the reason,
    // and the value used instead; for example, bitrate 99999 lies outside 0 to 14, so 9 is used.
    const std::vector<std::string> expected = {
        file.string() + ": [mp3] bitrate = 99999 is out of range (0 to 14); using 9",
        file.string() + ": [mp3] quality = abc is not a number; using 5",
        file.string() + ": [Rm] format = -1 is out of range (0 to 2147483647); using 0",
    };
    EXPECT_EQ(warnings, expected);
}

TEST(SettingsRead, AFileThatIsNoFileIsRefusedAtOnce) {
    TempDir dir;
    const fs::path fifo = dir / "Varnel.ini";
    // Opening a FIFO for reading blocks until a writer opens it, so the store must refuse it with
    // "not a regular file" instead of opening it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        FileSettingsStore(fifo).readInteger("mp3", "bitrate", 9);
        FAIL() << "a FIFO was read";
    } catch (const varnel::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read " + fifo.string() + ": not a regular file");
    }
}
