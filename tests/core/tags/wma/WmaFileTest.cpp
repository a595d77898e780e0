// The WMA attribute reader and writer on real files made by FFmpeg, judged by
// ffprobe, mutagen and the decoded audio.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "../id3/TagFileChecks.h"
#include "AsfBytes.h"
#include "TestSupport.h"
#include "base/Error.h"
#include "tags/wma/WmaTag.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace varnel::test;
using varnel::ReadWmaTag;
using varnel::wmaFieldText;
using varnel::WMATagRecord;
using varnel::WriteWmaTag;

namespace {

// Expected values for one tag; a value-initialised Texts{} has every string empty and track 0,
// which is what an empty WMATagRecord must read back as.
struct Texts {
    std::string title, artist, album, year, description, genre;
    int track = 0;
};

// Mixes accented Latin, CJK and an emoji, so the read-back also checks text beyond ASCII,
// including a character outside the Basic Multilingual Plane.
const Texts kWorld = {"Motörhead", "東京事変", "Ünïcödé 🎵", "1999", "Nice 東京", "Rock", 7};

// Extra and Valid keep the record's defaults; the track is narrowed to 16 bits by the cast, so a
// value above 65535 would wrap before it reaches the writer.
WMATagRecord recordOf(const Texts& t) {
    WMATagRecord record;
    varnel::setWmaField(record.Title, t.title);
    varnel::setWmaField(record.Artist, t.artist);
    varnel::setWmaField(record.Album, t.album);
    varnel::setWmaField(record.Year, t.year);
    varnel::setWmaField(record.Description, t.description);
    varnel::setWmaField(record.Genre, t.genre);
    record.TrackNumber = static_cast<std::uint16_t>(t.track);
    return record;
}

// Encodes a tone with FFmpeg's wmav2 codec; extraArgs go after the codec choice, so callers can
// add metadata or flags to the source file.
fs::path wmaFile(const TempDir& dir, const std::string& name,
                 const std::vector<std::string>& extraArgs = {}) {
    std::vector<std::string> args = {"-c:a", "wmav2"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const fs::path file = dir / name;
    ffmpegTone(file, 1.0, args);
    return file;
}

// Every attribute mutagen finds, "name=Type:value", in file order; a name
// stored twice shows up twice.
std::multimap<std::string, std::string> mutagenAttributes(const fs::path& file) {
    // list.__iter__ is called on the tags so every stored pair comes out in stored order,
    // duplicates included; the output is encoded by hand so it does not depend on the locale's
    // encoding of stdout.
    const std::string script = R"(
import sys
from mutagen.asf import ASF
f = ASF(sys.argv[1])
out = [k + "=" + type(v).__name__ + ":" + str(v) for k, v in list.__iter__(f.tags)]
sys.stdout.buffer.write("\n".join(out).encode("utf-8"))
)";
    // A failing script is reported but not fatal; its output is still parsed, which then usually
    // gives missing attributes.
    const CommandResult r = run({"/usr/bin/python3", "-c", script, file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::multimap<std::string, std::string> attributes;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // Splits at the first '=', so a value may itself contain '='; a line with no '=' has eq ==
        // npos, npos + 1 wraps to 0, and the whole line becomes both name and value.
        const auto eq = line.find('=');
        attributes.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return attributes;
}

// Reads from the highest byte down, so byte offset+7 ends up in the top bits: bytes 01 00 00 00 00
// 00 00 00 give 1.
std::uint64_t le64(const std::string& bytes, std::size_t offset) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

// What follows the header object: the Data object and everything after it.
std::string afterHeader(const std::string& bytes) {
    // An ASF header object starts with a 16-byte GUID followed by its 64-bit size, so cutting at
    // that size leaves the Data object and anything after it.
    return bytes.substr(le64(bytes, 16));
}

// The file size that the File Properties object claims.
std::uint64_t claimedFileSize(const std::string& bytes) {
    // The GUID must lie inside the header object, and npos fails this check too; offset 40 skips
    // the object's GUID (16), size (8) and file ID (16) to reach its 64-bit file size.
    const std::size_t at = bytes.find(wmatest::kFilePropertiesGuid);
    EXPECT_LT(at, le64(bytes, 16));
    return le64(bytes, at + 40);
}

// A successful read is expected to leave Valid at -1 and Extra empty, with every field equal to
// what was written.
void expectOurReaderReads(const fs::path& file, const Texts& t) {
    WMATagRecord record;
    ASSERT_TRUE(ReadWmaTag(file, record));
    EXPECT_EQ(record.Valid, -1);
    EXPECT_EQ(wmaFieldText(record.Title), t.title);
    EXPECT_EQ(wmaFieldText(record.Artist), t.artist);
    EXPECT_EQ(wmaFieldText(record.Album), t.album);
    EXPECT_EQ(wmaFieldText(record.Year), t.year);
    EXPECT_EQ(wmaFieldText(record.Description), t.description);
    EXPECT_EQ(wmaFieldText(record.Genre), t.genre);
    EXPECT_EQ(record.TrackNumber, t.track);
    EXPECT_EQ(wmaFieldText(record.Extra), "");
}

void expectMutagenReads(const fs::path& file, const Texts& t) {
    const std::multimap<std::string, std::string> found = mutagenAttributes(file);
    // Track number is expected as a DWORD attribute, all other values as Unicode strings, each
    // under its ASF or WM/ name.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Title", "ASFUnicodeAttribute:" + t.title},
        {"Author", "ASFUnicodeAttribute:" + t.artist},
        {"Description", "ASFUnicodeAttribute:" + t.description},
        {"WM/AlbumTitle", "ASFUnicodeAttribute:" + t.album},
        {"WM/Year", "ASFUnicodeAttribute:" + t.year},
        {"WM/Genre", "ASFUnicodeAttribute:" + t.genre},
        {"WM/TrackNumber", "ASFDWordAttribute:" + std::to_string(t.track)},
    };
    for (const auto& [name, value] : expected) {
        // Exactly one of each: a second copy of a name would mean the writer added a value beside
        // an old one instead of replacing it.
        EXPECT_EQ(found.count(name), 1u) << name;
        const auto it = found.find(name);
        // Checked before dereferencing, so a missing name shows as "(none)" instead of reading
        // end().
        EXPECT_EQ(it == found.end() ? "(none)" : it->second, value) << name;
    }
    // FFmpeg's own copies of the same attributes are gone.
    for (const char* stale : {"title", "date"}) {
        EXPECT_EQ(found.count(stale), 0u) << stale;
    }
}

}  // namespace

// Each source is tagged once, then checked by three readers, for intact bytes after the header,
// for a correct file size field and for unchanged decoded samples.
TEST(WmaFile, TagsReadBackHereInFfprobeAndInMutagenWithTheAudioUntouched) {
    struct Source {
        std::string name;
        std::vector<std::string> args;
    };
    // The tagged source carries old FFmpeg metadata for every field, including date and comment,
    // which must all be replaced.
    const std::vector<Source> sources = {
        // No description objects at all: both are added.
        {"bitexact.wma", {"-fflags", "+bitexact", "-flags:a", "+bitexact"}},
        {"plain.wma", {}},
        {"tagged.wma",
         {"-metadata", "title=Old title", "-metadata", "artist=Old artist", "-metadata",
          "album=Old album", "-metadata", "date=1970", "-metadata", "genre=Old", "-metadata",
          "track=3", "-metadata", "comment=Old comment"}},
    };
    TempDir dir;
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        const fs::path file = wmaFile(dir, source.name, source.args);
        const std::string before = readFile(file);
        // Samples are decoded before the write so they can be compared after it.
        const std::vector<std::int16_t> audioBefore = decodeWithFfmpeg(file);

        ASSERT_TRUE(WriteWmaTag(file, recordOf(kWorld)));
        // Keeps the written file as a seed under fuzz_wma.
        saveFuzzSeed("fuzz_wma", file);

        expectOurReaderReads(file, kWorld);
        expectMutagenReads(file, kWorld);
        // ffprobe maps the ASF names onto its own keys; WM/Year stays under its raw name, and
        // TAG:date must no longer appear once FFmpeg's old date is gone.
        const auto tags = probe(file);
        EXPECT_EQ(tags.at("TAG:title"), kWorld.title);
        EXPECT_EQ(tags.at("TAG:artist"), kWorld.artist);
        EXPECT_EQ(tags.at("TAG:album"), kWorld.album);
        EXPECT_EQ(tags.at("TAG:WM/Year"), kWorld.year);
        EXPECT_EQ(tags.at("TAG:genre"), kWorld.genre);
        EXPECT_EQ(tags.at("TAG:comment"), kWorld.description);
        EXPECT_EQ(tags.at("TAG:track"), "7");
        EXPECT_EQ(tags.count("TAG:date"), 0u);

        const std::string after = readFile(file);
        // EXPECT_TRUE rather than EXPECT_EQ keeps the binary contents out of a failure message;
        // only the header object may differ.
        EXPECT_TRUE(afterHeader(after) == afterHeader(before)) << "the data changed";
        // The header grows or shrinks with the tags, so the file size in File Properties must be
        // rewritten to match the new length.
        EXPECT_EQ(claimedFileSize(after), after.size());
        EXPECT_EQ(decodeWithFfmpeg(file), audioBefore);
    }
}

// The descriptor overload reads from one open file and writes the tagged copy to another; the
// checks then run on the copy.
TEST(WmaFile, TagsWriteThroughDescriptors) {
    TempDir dir;
    const fs::path source = wmaFile(dir, "source.wma", {"-metadata", "title=Old title"});
    const fs::path target = dir / "target.wma";
    writeThroughDescriptors(source, target, [](int in, int out) {
        EXPECT_TRUE(WriteWmaTag(in, out, "shown name.wma", recordOf(kWorld)));
    });
    expectOurReaderReads(target, kWorld);
    expectMutagenReads(target, kWorld);
    const std::string after = readFile(target);
    // The data after the header is compared with the untouched source file.
    EXPECT_TRUE(afterHeader(after) == afterHeader(readFile(source))) << "the data changed";
    EXPECT_EQ(claimedFileSize(after), after.size());

    expectUnwritableDescriptorNamed(
        source, [](int in, int out) { WriteWmaTag(in, out, "shown name.wma", recordOf(kWorld)); });
    // An input that is not ASF gives false, and nothing is written.
    const fs::path other = dir / "other.wma";
    // The source is replaced by plain text, so the next call gets an input with no ASF header.
    writeFile(source, "not an ASF file");
    writeThroughDescriptors(source, other, [](int in, int out) {
        EXPECT_FALSE(WriteWmaTag(in, out, "shown name.wma", recordOf(kWorld)));
    });
    // The output exists but stays empty, showing that a refused input writes no partial file.
    EXPECT_EQ(fs::file_size(other), 0u);
}

TEST(WmaFile, RewritingReplacesValuesAndKeepsOtherAttributes) {
    TempDir dir;
    const fs::path file = wmaFile(dir, "a.wma",
                                  {"-metadata", "title=Old", "-metadata", "copyright=(c) Someone",
                                   "-metadata", "composer=Someone Else"});
    ASSERT_TRUE(WriteWmaTag(file, recordOf(kWorld)));
    const std::string first = readFile(file);
    // Writing the same values again must give byte-identical output.
    ASSERT_TRUE(WriteWmaTag(file, recordOf(kWorld)));
    EXPECT_TRUE(readFile(file) == first) << "a second write of the same values changed the file";

    // Shorter values, an empty description and a two-digit track change the header's size against
    // the first write.
    const Texts second = {"Second", "B", "C", "2024", "", "Jazz", 12};
    ASSERT_TRUE(WriteWmaTag(file, recordOf(second)));
    saveFuzzSeed("fuzz_wma", file);
    expectOurReaderReads(file, second);
    expectMutagenReads(file, second);
    const auto found = mutagenAttributes(file);
    EXPECT_EQ(found.count("Copyright"), 1u);
    EXPECT_EQ(found.find("Copyright")->second, "ASFUnicodeAttribute:(c) Someone");
    EXPECT_EQ(found.find("WM/Composer")->second, "ASFUnicodeAttribute:Someone Else");
    EXPECT_EQ(found.count("WM/EncodingSettings"), 1u);
}

// Writing an empty record replaces the old title with an empty one and still stores all seven
// attributes, with track 0.
TEST(WmaFile, AnEmptyRecordStillSetsAllSevenAttributes) {
    TempDir dir;
    const fs::path file = wmaFile(dir, "a.wma", {"-metadata", "title=Gone"});
    ASSERT_TRUE(WriteWmaTag(file, WMATagRecord{}));
    saveFuzzSeed("fuzz_wma", file);
    expectMutagenReads(file, Texts{});
    expectOurReaderReads(file, Texts{});
}

// The file is made read-only before reading; the snapshot and the single directory entry show that
// reading neither writes to it nor leaves other files behind.
TEST(WmaFile, ReadingChangesNothing) {
    TempDir dir;
    const fs::path file = wmaFile(dir, "a.wma", {"-metadata", "title=T"});
    ::chmod(file.c_str(), 0444);
    const FileSnapshot before(file);
    WMATagRecord record;
    ASSERT_TRUE(ReadWmaTag(file, record));
    EXPECT_EQ(wmaFieldText(record.Title), "T");
    before.expectUnchanged();
    EXPECT_EQ(entries(dir.path()), 1u);
}

// The directory is given to the unprivileged user so it can create entries there, while the file
// itself stays unwritable; after the write the mode must still be 0444 and no extra file may
// remain.
TEST(WmaFile, AReadOnlyFileIsTaggedAndStaysReadOnly) {
    TempDir dir;
    const fs::path file = wmaFile(dir, "a.wma");
    ::chmod(file.c_str(), 0444);
    chownToUnprivileged(dir.path());
    const int result = runUnprivileged([&] { return WriteWmaTag(file, recordOf(kWorld)) ? 0 : 1; });
    EXPECT_EQ(result, 0);
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    expectOurReaderReads(file, kWorld);
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(WmaFile, AFailedWriteLeavesTheFileAsItWas) {
    TempDir dir;
    const fs::path file = wmaFile(dir, "a.wma", {"-metadata", "title=Kept"});
    expectFailedWriteLeavesFile(file, [&] { WriteWmaTag(file, recordOf(kWorld)); });
}

TEST(WmaFile, FilesThatAreNotAsfAreRefusedUntouched) {
    TempDir dir;
    const fs::path wma = wmaFile(dir, "whole.wma");
    const std::string bytes = readFile(wma);
    struct Case {
        std::string name;
        std::string bytes;
    };
    // The last case overwrites bytes 16 to 23, the header object's size, with 65535, a size larger
    // than the header's own objects fill.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"wav bytes", "RIFF\x24\x00\x00\x00WAVEfmt "s},
        {"cut inside the header", bytes.substr(0, 200)},
        {"cut right after the header", bytes.substr(0, le64(bytes, 16))},
        {"header size past the objects",
         bytes.substr(0, 16) + "\xFF\xFF\x00\x00\x00\x00\x00\x00"s + bytes.substr(24)},
    };
    for (const Case& c : cases) {
        // The case's index, taken from its distance to cases.data(), names the file: x-0.wma,
        // x-1.wma and so on.
        const fs::path file = dir / ("x-" + std::to_string(&c - cases.data()) + ".wma");
        writeFile(file, c.bytes);
        const FileSnapshot before(file);
        EXPECT_FALSE(WriteWmaTag(file, recordOf(kWorld))) << c.name;
        before.expectUnchanged();
    }
    // whole.wma plus one file per case: a refused write leaves no other file beside them.
    EXPECT_EQ(entries(dir.path()), 1u + cases.size());
    // A file that cannot be opened throws FileError instead of giving false as a refused format
    // does.
    EXPECT_THROW(WriteWmaTag(dir / "missing.wma", recordOf(kWorld)), varnel::FileError);
}
