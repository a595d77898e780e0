// What the job list reads of a source's tags: a picture is described by its
// type and size, and its bytes stay in the file.
#include <gtest/gtest.h>

#include <fstream>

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
