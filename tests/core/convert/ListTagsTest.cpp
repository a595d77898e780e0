// What the job list reads of a source's tags: a picture is described by its
// type and size, and its bytes stay in the file. Which files a folder gives.
#include <gtest/gtest.h>

#include <fstream>

#include "ConvertFixture.h"
#include "TestSupport.h"
#include "convert/TagBridge.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

const std::string kHelper = VARNEL_SOURCE_DIR "/tests/support/tagged_file.py";

// The bytes this process has read from files so far, as the kernel counts them.
std::int64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    ADD_FAILURE() << "no read count in /proc/self/io";
    return 0;
}

}  // namespace

TEST(ListTags, ALargePictureIsDescribedWithoutReadingItsBytes) {
    TempDir home;
    const fs::path cover = home / "large.jpg";
    const std::string coverBytes = "\xFF\xD8\xFF\xE0" + std::string(12 << 20, '\x11');
    writeFile(cover, coverBytes);
    const struct {
        std::string kind, file;
        std::vector<std::string> encode;
        bool readsWholeComments;  // libvorbis reads the comment packet whole
    } cases[] = {
        {"flac", "a.flac", {"-c:a", "flac"}, false},
        {"id3v24", "b.mp3", {"-c:a", "libmp3lame"}, false},
        {"id3v23", "c.mp3", {"-c:a", "libmp3lame"}, false},
        {"vorbis", "d.ogg", {"-c:a", "libvorbis"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = home / c.file;
        ffmpegTone(file, 0.3, c.encode);
        const CommandResult r = run({"/usr/bin/python3", kHelper, "write", c.kind, file.string(),
                                     "{\"title\": \"Big\"}", cover.string(), "image/jpeg"});
        ASSERT_EQ(r.exitCode, 0) << r.err;

        const std::int64_t before = bytesReadSoFar();
        const ListTags tags = readListTags(file.string(), false);
        const std::int64_t read = bytesReadSoFar() - before;
        EXPECT_EQ(tags.title, "Big");
        EXPECT_TRUE(tags.warnings.empty());
        ASSERT_TRUE(tags.picture.has_value());
        EXPECT_EQ(tags.picture->Mime, "image/jpeg");
        EXPECT_EQ(tags.picture->Size, static_cast<std::int64_t>(coverBytes.size()));
        if (!c.readsWholeComments) {
            EXPECT_LT(read, 1 << 20);
        }
        // A conversion still gets the picture whole.
        EXPECT_EQ(loadCoverPicture(*tags.picture, "out.mp3").bytes, coverBytes);
    }
}

// What no tag reader here reads, FFmpeg's demuxer does: an AAC stream with an
// ID3v2 tag in front.
TEST(ListTags, FieldsOfAFileNoTagReaderKnowsComeFromTheDemuxer) {
    TempDir home;
    const fs::path file = home / "raw.aac";
    ffmpegTone(file, 0.3, {"-c:a",         "aac",
                           "-write_id3v2", "1",
                           "-metadata",    "title=Aac Title",
                           "-metadata",    "artist=Aac Artist",
                           "-metadata",    "album=Album",
                           "-metadata",    "date=2004",
                           "-metadata",    "genre=Jazz",
                           "-metadata",    "track=4/9",
                           "-metadata",    "album_artist=Band",
                           "-metadata",    "composer=Composer"});
    const ListTags tags = readListTags(file.string(), false);
    EXPECT_EQ(tags.title, "Aac Title");
    EXPECT_EQ(tags.artist, "Aac Artist");
    EXPECT_EQ(tags.album, "Album");
    EXPECT_EQ(tags.year, "2004");
    EXPECT_EQ(tags.genre, "Jazz");
    EXPECT_EQ(tags.track, "4");
    EXPECT_EQ(tags.trackTotal, "9");
    EXPECT_EQ(tags.albumArtist, "Band");
    EXPECT_EQ(tags.composer, "Composer");
    EXPECT_FALSE(tags.picture.has_value());

    // A file without tags, and one FFmpeg cannot open, give empty fields.
    const fs::path bare = home / "bare.aac";
    ffmpegTone(bare, 0.3, {"-c:a", "aac"});
    const fs::path junk = home / "junk.aac";
    writeFile(junk, std::string(4096, '\x5A'));
    for (const fs::path& empty : {bare, junk}) {
        SCOPED_TRACE(empty.filename());
        EXPECT_EQ(static_cast<const TagTexts&>(readListTags(empty.string(), false)), TagTexts{});
    }
}

namespace {

std::string littleEndian32(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

std::string bigEndian32(std::uint32_t value) {
    std::string out;
    for (int i = 3; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// A FLAC metadata block: last flag and type, a 24-bit length that may lie, the body.
std::string flacBlock(bool last, unsigned type, const std::string& body,
                      std::uint32_t length = 0xFFFFFFFF) {
    const std::uint32_t size =
        length == 0xFFFFFFFF ? static_cast<std::uint32_t>(body.size()) : length;
    return std::string(1, static_cast<char>((last ? 0x80 : 0) | type)) +
           bigEndian32(size).substr(1) + body;
}

std::string flacComments(const std::string& comment) {
    return littleEndian32(6) + "vendor" + littleEndian32(1) +
           littleEndian32(static_cast<std::uint32_t>(comment.size())) + comment;
}

std::string flacPicture(const std::string& description, const std::string& bytes) {
    return bigEndian32(3) + bigEndian32(10) + "image/jpeg" +
           bigEndian32(static_cast<std::uint32_t>(description.size())) + description +
           std::string(16, '\0') + bigEndian32(static_cast<std::uint32_t>(bytes.size())) + bytes;
}

}  // namespace

// FLAC metadata blocks walked by hand: a picture's texts longer than the part
// first read, and block lengths that run past the end of the file.
TEST(ListTags, FlacBlocksOfEveryShapeAreWalkedSafely) {
    TempDir home;
    const std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string(20000, 'j');
    const std::string streamInfo = flacBlock(false, 0, std::string(34, '\0'));
    const std::string comments = flacBlock(false, 4, flacComments("TITLE=Walked"));
    const struct {
        std::string name, bytes;
        bool picture;
    } cases[] = {
        {"long description",
         "fLaC" + streamInfo + comments +
             flacBlock(true, 6, flacPicture(std::string(6000, 'd'), jpeg)),
         true},
        {"picture past the end",
         "fLaC" + streamInfo + comments + flacBlock(true, 6, flacPicture("", jpeg), 0xFFFFFF),
         false},
        {"zero-length blocks",
         "fLaC" + streamInfo + flacBlock(false, 1, "") + flacBlock(false, 1, "") + comments +
             flacBlock(true, 6, flacPicture("", jpeg)),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = home / "walked.flac";
        writeFile(file, c.bytes);
        const ListTags tags = readListTags(file.string(), false);
        EXPECT_EQ(tags.title, "Walked");
        EXPECT_EQ(tags.picture.has_value(), c.picture);
        if (tags.picture) {
            EXPECT_EQ(tags.picture->Mime, "image/jpeg");
            EXPECT_EQ(tags.picture->Size, static_cast<std::int64_t>(jpeg.size()));
            EXPECT_EQ(loadCoverPicture(*tags.picture, "out.ogg").bytes, jpeg);
        }
    }
}

// Add Folder takes the tagged audio containers of a library beside the
// program's own formats, and still leaves other files alone.
TEST(ListTags, AddFolderTakesTheContainersOfALibrary) {
    ConvertFixture f;
    const fs::path folder = f.dir / "album";
    fs::create_directories(folder);
    ffmpegTone(folder / "a.flac", 1.0, {"-c:a", "flac"});
    ffmpegTone(folder / "b.m4a", 1.0, {"-c:a", "aac"});
    ffmpegTone(folder / "c.opus", 1.0, {"-c:a", "libopus"}, 48000);
    writeToneWav(folder / "d.wav", 8000, 1, 1.0);
    writeFile(folder / "notes.txt", "not audio");
    f.jobs().addFolder(folder.string());
    std::vector<std::string> listed;
    for (int row = 0; row < f.jobs().count(); ++row) {
        listed.push_back(fs::path(f.jobs().row(row).path).filename().string());
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"a.flac", "b.m4a", "c.opus", "d.wav"}));
}
