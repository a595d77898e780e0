// The ID3v2 reader and writer on real MP3 files, judged by ffprobe, mutagen
// and the decoded audio.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "TagFileChecks.h"
#include "TestSupport.h"
#include "base/Error.h"
#include "tags/id3/Id3Tag.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace varnel::test;
using varnel::ID3StructV2;
using varnel::ReadId3Tag;
using varnel::renderId3Tag;
using varnel::WriteId3Tag;

namespace {

// Fields in several scripts, with a four-byte UTF-8 character in the album, so the writer,
// ReadId3Tag, ffprobe and mutagen must all agree on multi-byte text.
const ID3StructV2 kWorldTag = {.Title = "Motörhead",
                               .Artist = "東京事変",
                               .Album = "Ünïcödé 🎵",
                               .Year = "1999",
                               .Track = "3/12",
                               .Comment = "Nice 東京",
                               .Genre = "Rock"};

// Encodes a tone WAV, made next to the target, at 128 kbps with lame, then deletes the WAV so only
// the MP3 remains in the folder. The name may include a subfolder, which must already exist. A
// failing lame raises std::runtime_error carrying its error output.
fs::path lameMp3(const TempDir& dir, const std::string& name) {
    const fs::path wav = dir / (name + ".wav");
    writeToneWav(wav, 44100, 2, 1.0);
    const fs::path mp3 = dir / name;
    const CommandResult r = run({"lame", "--silent", "-b", "128", wav.string(), mp3.string()});
    if (r.exitCode != 0) {
        throw std::runtime_error("lame failed: " + r.err);
    }
    // Removing the WAV matters to the tests that later count the entries of the folder.
    fs::remove(wav);
    return mp3;
}

// The file without the ID3v2 tag at its start, by the header's own size.
std::string audioOf(const std::string& bytes) {
    // A file that does not open with "ID3" has no tag to strip and is returned whole.
    if (bytes.rfind("ID3", 0) != 0) {
        return bytes;
    }
    std::size_t size = 0;
    // Bytes 6 to 9 hold the tag size syncsafe, seven bits from each byte. For example, 00 00 02 01
    // gives (2 << 7) | 1 = 257, so the audio starts at 10 + 257 = 267, because the size leaves out
    // the 10-byte header.
    for (int i = 6; i < 10; ++i) {
        size = (size << 7) | (static_cast<unsigned char>(bytes[i]) & 0x7F);
    }
    return bytes.substr(10 + size);
}

// What mutagen finds in the file's ID3 tag, frames as stored (no upgrade to 2.4).
std::map<std::string, std::string> mutagenFrames(const fs::path& file) {
    // The script prints the version, then each of six text frames that is present, then every COMM
    // frame keyed by language and description, one per line. An empty description gives keys such
    // as "COMM:eng:".
    const std::string script = R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
out = ["version=%d.%d" % t.version[:2]]
for k in ("TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON"):
    if k in t:
        out.append(k + "=" + str(t[k].text[0]))
for c in t.getall("COMM"):
    out.append("COMM:" + c.lang + ":" + c.desc + "=" + c.text[0])
sys.stdout.buffer.write("\n".join(out).encode("utf-8"))
)";
    const CommandResult r = run({"/usr/bin/python3", "-c", script, file.string()});
    // EXPECT rather than ASSERT lets the helper still return a map; a failed script leaves keys
    // missing, and the callers' at() then throws.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> frames;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // Each line splits at its first '=', so a value that itself holds '=' stays whole.
        const auto eq = line.find('=');
        frames[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return frames;
}

mode_t modeOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    // The mask keeps the permission bits with setuid, setgid and sticky and drops the file type
    // bits, so the result compares directly with modes such as 0644.
    return st.st_mode & 07777;
}

}  // namespace

// Writes kWorldTag over a tagless file and over one carrying an ffmpeg 2.4 tag, then checks the
// bytes, both readers, ffprobe, mutagen and the decoded samples.
TEST(Id3File, TagsWriteAndReadBackWithoutTouchingTheAudio) {
    TempDir dir;
    // One file straight from lame, one that ffmpeg gave an ID3v2.4 tag of its own.
    const fs::path plain = lameMp3(dir, "plain.mp3");
    const fs::path tagged = dir / "tagged.mp3";
    ffmpegTone(tagged, 1.0, {"-c:a", "libmp3lame", "-metadata", "title=Old title"});
    // Confirms that the ffmpeg file really opens with a 2.4 header, so the path that replaces an
    // existing tag is exercised.
    ASSERT_EQ(readFile(tagged).rfind("ID3\x04", 0), 0u);

    for (const fs::path& file : {plain, tagged}) {
        SCOPED_TRACE(file.filename().string());
        // The audio bytes and samples are captured before writing, so the results after the write
        // can be compared against them.
        const std::string audio = audioOf(readFile(file));
        const std::vector<std::int16_t> samples = decodeWithFfmpeg(file);

        WriteId3Tag(file, kWorldTag);
        saveFuzzSeed("fuzz_id3", file);
        // The old tag is gone, not kept behind the new one.
        EXPECT_EQ(readFile(file), renderId3Tag(kWorldTag) + audio);
        EXPECT_EQ(ReadId3Tag(file), kWorldTag);
        // lastId3Tag must hold what the latest ReadId3Tag returned.
        EXPECT_EQ(varnel::lastId3Tag(), kWorldTag);
        EXPECT_EQ(decodeWithFfmpeg(file), samples);

        auto tags = probe(file);
        EXPECT_EQ(tags["TAG:title"], "Motörhead");
        EXPECT_EQ(tags["TAG:artist"], "東京事変");
        EXPECT_EQ(tags["TAG:album"], "Ünïcödé 🎵");
        EXPECT_EQ(tags["TAG:date"], "1999");
        EXPECT_EQ(tags["TAG:track"], "3/12");
        EXPECT_EQ(tags["TAG:genre"], "Rock");
        EXPECT_EQ(tags["TAG:comment"], "Nice 東京");

        const auto frames = mutagenFrames(file);
        // The writer emits 2.3 even where a 2.4 tag stood before.
        EXPECT_EQ(frames.at("version"), "2.3");
        EXPECT_EQ(frames.at("TIT2"), "Motörhead");
        EXPECT_EQ(frames.at("TPE1"), "東京事変");
        EXPECT_EQ(frames.at("TALB"), "Ünïcödé 🎵");
        EXPECT_EQ(frames.at("TYER"), "1999");
        EXPECT_EQ(frames.at("TRCK"), "3/12");
        EXPECT_EQ(frames.at("TCON"), "Rock");
        EXPECT_EQ(frames.at("COMM:eng:"), "Nice 東京");

        // Tagging again replaces the tag once more.
        const ID3StructV2 small = {.Title = "Short"};
        // The second tag is much shorter, so the exact byte comparison also shows that no padding
        // or leftover of the longer tag stays between the tag and the audio.
        WriteId3Tag(file, small);
        saveFuzzSeed("fuzz_id3", file);
        EXPECT_EQ(readFile(file), renderId3Tag(small) + audio);
        EXPECT_EQ(ReadId3Tag(file), small);
    }
}

// Writes from one descriptor into another: the target gets the rendered tag followed by every byte
// of the source, and the name passed in is the one error messages use.
TEST(Id3File, TagsWriteThroughDescriptors) {
    TempDir dir;
    const fs::path source = lameMp3(dir, "source.mp3");
    const fs::path target = dir / "target.mp3";
    writeThroughDescriptors(
        source, target, [](int in, int out) { WriteId3Tag(in, out, "shown name.mp3", kWorldTag); });
    EXPECT_EQ(readFile(target), renderId3Tag(kWorldTag) + readFile(source));
    EXPECT_EQ(ReadId3Tag(target), kWorldTag);
    const auto frames = mutagenFrames(target);
    EXPECT_EQ(frames.at("TIT2"), "Motörhead");
    EXPECT_EQ(frames.at("COMM:eng:"), "Nice 東京");
    EXPECT_EQ(decodeWithFfmpeg(target), decodeWithFfmpeg(source));

    // Passing a read-only descriptor as the output must fail with an error naming "shown
    // name.mp3", not the source path.
    expectUnwritableDescriptorNamed(
        source, [](int in, int out) { WriteId3Tag(in, out, "shown name.mp3", kWorldTag); });
}

// In 2.4 frame sizes are syncsafe and in 2.3 plain, and the two readings part once a size passes
// 127. For example, 2000 stored syncsafe ends in bytes 0x0F 0x50, which read as a plain number
// give 3920.
TEST(Id3File, ReadsTagsThatMutagenWrote) {
    // A 2000-byte picture comes first: its size differs when read as a plain
    // number instead of a syncsafe one.
    const std::string script = R"(
import sys
from mutagen.id3 import ID3, APIC, TIT2, TPE1, TALB, TRCK, TCON, TYER, TDRC, COMM, TPOS, TPE2, TCOM
version, enc = int(sys.argv[2]), int(sys.argv[3])
t = ID3()
t.add(APIC(encoding=0, mime="image/png", type=0, desc="", data=b"\xff" * 2000))
t.add(TIT2(encoding=enc, text="Motörhead"))
t.add(TPE1(encoding=enc, text="東京事変"))
t.add(TALB(encoding=enc, text="Album"))
t.add(TRCK(encoding=enc, text="7"))
t.add(TCON(encoding=enc, text="Jazz"))
t.add((TYER if version == 3 else TDRC)(encoding=enc, text="2004"))
t.add(COMM(encoding=enc, lang="eng", desc="", text="Nice"))
t.add(TPOS(encoding=enc, text="2/3"))
t.add(TPE2(encoding=enc, text="Ärzte"))
t.add(TCOM(encoding=enc, text="Bach"))
t.add(APIC(encoding=enc, mime="image/jpeg", type=3, desc="Front", data=b"\xff\xd8\xff" + b"\x00" * 300))
t.save(sys.argv[1], v2_version=version)
)";
    // The TPOS text "2/3" splits into Disc and DiscTotal, and Year must come out the same from
    // TYER in 2.3 and from TDRC in 2.4.
    const ID3StructV2 expected = {
        .Title = "Motörhead",
        .Artist = "東京事変",
        .Album = "Album",
        .Year = "2004",
        .Track = "7",
        .Comment = "Nice",
        .Genre = "Jazz",
        // The front cover wins over the picture before it.
        .More = {.Disc = "2",
                 .DiscTotal = "3",
                 .AlbumArtist = "Ärzte",
                 .Composer = "Bach",
                 .Picture = varnel::TagPicture{"image/jpeg", "Front",
                                               "\xff\xd8\xff" + std::string(300, '\0')}}};
    TempDir dir;
    // Pairs of ID3v2 version and mutagen text encoding: 1 is UTF-16 with a BOM, 2 is UTF-16BE and
    // 3 is UTF-8. Version 2.3 only allows encodings 0 and 1, so it is tried with 1.
    const std::pair<int, int> cases[] = {{3, 1}, {4, 1}, {4, 2}, {4, 3}};
    for (const auto& [version, encoding] : cases) {
        SCOPED_TRACE("ID3v2." + std::to_string(version) + " encoding " + std::to_string(encoding));
        const fs::path file =
            lameMp3(dir, "m" + std::to_string(version) + std::to_string(encoding) + ".mp3");
        const CommandResult r = run({"/usr/bin/python3", "-c", script, file.string(),
                                     std::to_string(version), std::to_string(encoding)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        saveFuzzSeed("fuzz_id3", file);
        EXPECT_EQ(ReadId3Tag(file), expected);
    }
}

// Each case writes a fresh f.mp3, tags it, and checks that every leading ID3v2 tag is replaced
// while all bytes after them stay.
TEST(Id3File, WriterReplacesEveryLeadingTagAndKeepsAllOtherBytes) {
    const std::string audio = "\xFF\xFB\x90\x64 audio frames"s;
    const std::string v1Tag = "TAG"s + std::string(125, 'v');
    const std::string tagA = renderId3Tag({.Title = "A"});
    const std::string tagB = renderId3Tag({.Title = "B"});
    // An ID3v2.4 tag with a footer: header, one frame, footer.
    const std::string withFooter =
        "ID3\x04\x00\x10\x00\x00\x00\x0B"
        "TIT2\x00\x00\x00\x01\x00\x00\x00"
        "3DI\x04\x00\x10\x00\x00\x00\x0B"s;
    // Its syncsafe size 00 00 7F 7F is 127 × 128 + 127 = 16383 bytes, far beyond the data that
    // follows. The writer must therefore treat it as not a tag and keep it behind the new one.
    const std::string pastTheEnd = "ID3\x03\x00\x00\x00\x00\x7F\x7F"s;
    struct Case {
        const char* name;
        std::string before;
        std::string kept;  // what follows the new tag
    };
    // Two tags in a row must both go. The footer adds 10 bytes beyond the size the header states,
    // which covers only the 11-byte frame. An ID3v1 tag at the end is kept with the audio.
    const Case cases[] = {
        {"no tag", audio, audio},
        {"one tag", tagA + audio, audio},
        {"two tags", tagA + tagB + audio, audio},
        {"tag with footer", withFooter + audio, audio},
        {"ID3v1 at the end", tagA + audio + v1Tag, audio + v1Tag},
        {"tag that runs past the end", pastTheEnd + audio, pastTheEnd + audio},
        {"empty file", "", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const fs::path file = dir / "f.mp3";
        writeFile(file, c.before);
        WriteId3Tag(file, {.Title = "New"});
        EXPECT_EQ(readFile(file), renderId3Tag({.Title = "New"}) + c.kept) << c.name;
        // One entry after each write means the writer left no temporary file beside f.mp3.
        EXPECT_EQ(entries(dir.path()), 1u) << c.name;
    }
}

TEST(Id3File, ReadingNeverChangesTheFile) {
    TempDir dir;
    const fs::path file = dir / "ro.mp3";
    writeFile(file, renderId3Tag(kWorldTag) + "audio");
    // The file is made read-only, yet reading must succeed, and its bytes, mode and times must
    // match the snapshot afterwards.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    const FileSnapshot before(file);
    EXPECT_EQ(ReadId3Tag(file), kWorldTag);
    before.expectUnchanged();
}

// A missing file, a FIFO with no writer, a directory and a 4-byte file must all read as an empty
// tag. lastId3Tag is first set to "stale" to show that a failed read resets it.
TEST(Id3File, UnreadableInputsGiveEmptyFields) {
    TempDir dir;
    const fs::path fifo = dir / "pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(dir / "folder.mp3");
    writeFile(dir / "short.mp3", "ID3\x03");
    // The FIFO case expects ReadId3Tag to return rather than wait for a writer that never comes.
    for (const char* name : {"missing.mp3", "pipe.mp3", "folder.mp3", "short.mp3"}) {
        varnel::lastId3Tag().Title = "stale";
        EXPECT_EQ(ReadId3Tag(dir / name), ID3StructV2{}) << name;
        EXPECT_EQ(varnel::lastId3Tag(), ID3StructV2{}) << name;
    }
    // The 4-byte file is left out here; the other three paths must make the write raise FileError.
    for (const char* name : {"missing.mp3", "pipe.mp3", "folder.mp3"}) {
        EXPECT_THROW(WriteId3Tag(dir / name, kWorldTag), varnel::FileError) << name;
    }
    // Three entries are the FIFO, the folder and short.mp3, so no failed write may create
    // missing.mp3 or leave a temporary file.
    EXPECT_EQ(entries(dir.path()), 3u);
}

TEST(Id3File, PermissionsAreKeptAndAReadOnlyFileBecomesWritable) {
    TempDir dir;
    // Each pair is the mode before and the mode expected after. Group and other bits stay, and
    // owner write is added when missing: 0444 becomes 0644 and 0400 becomes 0600.
    const std::pair<mode_t, mode_t> cases[] = {{0640, 0640}, {0444, 0644}, {0400, 0600}};
    for (const auto& [before, after] : cases) {
        const fs::path file = dir / "p.mp3";
        writeFile(file, "audio");
        ::chmod(file.c_str(), before);
        WriteId3Tag(file, kWorldTag);
        // std::oct makes the failure message show the starting mode in octal.
        EXPECT_EQ(modeOf(file), after) << std::oct << before;
        EXPECT_EQ(readFile(file), renderId3Tag(kWorldTag) + "audio");
        // Removed so the next case starts from a new file with its own mode.
        fs::remove(file);
    }
}

TEST(Id3File, FailedWriteLeavesTheFileAsItWas) {
    TempDir dir;
    fs::create_directory(dir / "locked");
    // The file sits in its own subfolder because the check makes that folder read-only and expects
    // it to hold only this file; lameMp3 has already removed its WAV there.
    const fs::path file = lameMp3(dir, "locked/song.mp3");
    expectFailedWriteLeavesFile(file, [&] { WriteId3Tag(file, kWorldTag); });
}
