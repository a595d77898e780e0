// The Vorbis comment reader and writer on real files from oggenc, judged by
// ffprobe, mutagen, the decoded audio and the pages themselves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../id3/TagFileChecks.h"
#include "OggTestFiles.h"
#include "base/Error.h"
#include "tags/vorbis/OggTag.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace varnel::test;
using varnel::OGGTag;
using varnel::ReadOggTag;
using varnel::WriteOggTag;

namespace {

// Every field is set, and several hold characters of two, three and four UTF-8 bytes, so the
// write, the read-back and the outside readers all meet multibyte text under their keys.
const OGGTag kWorldTag = {.Album = "Ünïcödé 🎵",
                          .Title = "Motörhead",
                          .Artist = "東京事変",
                          .Comment = "Nice",
                          .Genre = "Rock",
                          .Date = "1999",
                          .TrackNumber = "3"};

// ReadOggTag's return value is dropped and the tag starts default-constructed, so a file that
// yields no comments reads as OGGTag{}, which the stray-bytes test compares against.
OGGTag read(const fs::path& file) {
    OGGTag tag;
    ReadOggTag(file, tag);
    return tag;
}

// The setup header: from its start to the end of the header pages.
std::string setupHeader(const std::vector<OggPage>& pages) {
    // The loop starts at page 1, past the identification page, and joins the bodies of the other
    // header pages, since the comment and setup headers may share pages and a packet need not end
    // on a page boundary.
    std::string bodies;
    for (std::size_t i = 1; i < headerPageCount(pages); ++i) {
        bodies += pages[i].body;
    }
    // Cutting at the setup packet's type byte and "vorbis" mark leaves the setup header however
    // long the comment header before it was; without the mark find gives npos and substr throws
    // std::out_of_range.
    return bodies.substr(bodies.find("\x05vorbis"));
}

// Sequence numbers are checked only on pages of the given serial, counting up from 0 in file
// order, while the CRC flag is checked on every page whatever its serial.
void expectSequential(const std::vector<OggPage>& pages, std::uint32_t serial) {
    std::uint32_t expected = 0;
    for (const OggPage& page : pages) {
        if (page.serial == serial) {
            EXPECT_EQ(page.sequence, expected++);
        }
        EXPECT_TRUE(page.crcValid) << "page at " << page.offset;
    }
}

}  // namespace

TEST(VorbisFile, TagsWriteAndReadBackWithEveryAudioPageKept) {
    TempDir dir;
    const fs::path file = oggencFile(dir, "song.ogg", 6.0, {"-t", "Old", "-c", "extra=kept?"});
    const std::string before = readFile(file);
    const std::vector<OggPage> pagesBefore = splitPages(before);
    const std::vector<std::int16_t> samples = decodeWithFfmpeg(file);
    // The first entry mutagen lists is the vendor string; it is kept aside because the rewritten
    // block is expected to carry it unchanged at its head.
    const std::string vendor = mutagenComments(file).at(0);
    // rfind with start position 0 can only match at the start, so this is a prefix check.
    ASSERT_EQ(vendor.rfind("Xiph.Org libVorbis", 0), 0u) << vendor;

    EXPECT_TRUE(WriteOggTag(file, kWorldTag));
    saveFuzzSeed("fuzz_vorbis", file);
    EXPECT_EQ(read(file), kWorldTag);

    const std::vector<OggPage> pagesAfter = splitPages(readFile(file));
    EXPECT_EQ(pagesAfter.at(0).bytes, pagesBefore.at(0).bytes);  // identification header
    EXPECT_EQ(setupHeader(pagesAfter), setupHeader(pagesBefore));
    // The new comment block fits the header pages the old one used, so the page count is unchanged
    // and every later page keeps its sequence number.
    ASSERT_EQ(headerPageCount(pagesAfter), headerPageCount(pagesBefore));
    const std::vector<OggPage> audioBefore = audioPages(pagesBefore);
    const std::vector<OggPage> audioAfter = audioPages(pagesAfter);
    ASSERT_EQ(audioAfter.size(), audioBefore.size());
    ASSERT_GT(audioAfter.size(), 2u);
    for (std::size_t i = 0; i < audioAfter.size(); ++i) {
        // Whole bytes must match, sequence number and CRC included, which can hold only because
        // the header page count stayed the same.
        EXPECT_EQ(audioAfter[i].bytes, audioBefore[i].bytes) << "audio page " << i;
    }
    expectSequential(pagesAfter, pagesAfter[0].serial);
    // Decoded samples equal to those taken before the write show that the audio is untouched.
    EXPECT_EQ(decodeWithFfmpeg(file), samples);

    auto tags = ffprobeStreamTags(file);
    EXPECT_EQ(tags["title"], "Motörhead");
    EXPECT_EQ(tags["artist"], "東京事変");
    EXPECT_EQ(tags["album"], "Ünïcödé 🎵");
    EXPECT_EQ(tags["genre"], "Rock");
    EXPECT_EQ(tags["date"], "1999");
    EXPECT_EQ(tags["track"], "3");
    EXPECT_EQ(tags["comment"], "Nice");
    // extra=kept? was given to oggenc with -c, so its absence shows the whole comment list is
    // replaced, not merged.
    EXPECT_EQ(tags.count("extra"), 0u);  // the old comments go

    const std::vector<std::string> comments = mutagenComments(file);
    // Keys come out in lower case in the order title, artist, album, tracknumber, date, genre,
    // comment after the vendor string, which is not the order of the OGGTag fields.
    const std::vector<std::string> expected = {
        vendor,          "title=Motörhead", "artist=東京事変", "album=Ünïcödé 🎵",
        "tracknumber=3", "date=1999",       "genre=Rock",      "comment=Nice"};
    EXPECT_EQ(comments, expected);
}

TEST(VorbisFile, TagsWriteThroughDescriptors) {
    TempDir dir;
    const fs::path source = oggencFile(dir, "source.ogg", 2.0, {"-t", "Old"});
    const fs::path target = dir / "target.ogg";
    // The descriptor overload takes a separate name that appears in its error messages, as the
    // non-Ogg case below shows.
    writeThroughDescriptors(source, target, [](int in, int out) {
        EXPECT_TRUE(WriteOggTag(in, out, "shown name.ogg", kWorldTag));
    });
    EXPECT_EQ(read(target), kWorldTag);
    EXPECT_EQ(ffprobeStreamTags(target)["title"], "Motörhead");
    const std::vector<OggPage> pagesBefore = audioPages(splitPages(readFile(source)));
    const std::vector<OggPage> pagesAfter = audioPages(splitPages(readFile(target)));
    ASSERT_EQ(pagesAfter.size(), pagesBefore.size());
    for (std::size_t i = 0; i < pagesAfter.size(); ++i) {
        EXPECT_EQ(pagesAfter[i].bytes, pagesBefore[i].bytes) << "audio page " << i;
    }

    expectUnwritableDescriptorNamed(
        source, [](int in, int out) { WriteOggTag(in, out, "shown name.ogg", kWorldTag); });
    // An input that is not Ogg is refused by name, and nothing is written.
    const fs::path other = dir / "other.ogg";
    // The source is overwritten with text, so the same descriptor route now meets an input that is
    // not Ogg.
    writeFile(source, "not an Ogg stream at all");
    writeThroughDescriptors(source, other, [](int in, int out) {
        try {
            WriteOggTag(in, out, "shown name.ogg", kWorldTag);
            ADD_FAILURE() << "no error";
        } catch (const varnel::FileError& e) {
            EXPECT_STREQ(e.what(), "Cannot open shown name.ogg: not an Ogg stream");
        }
    });
    // When the input is refused the output file stays at zero bytes.
    EXPECT_EQ(fs::file_size(other), 0u);
}

TEST(VorbisFile, CommentLargerThanAPageMovesTheAudioPagesAlong) {
    TempDir dir;
    const fs::path file = oggencFile(dir, "big.ogg", 2.0);
    const std::string original = readFile(file);
    const std::vector<OggPage> pagesBefore = splitPages(original);
    const std::vector<std::int16_t> samples = decodeWithFfmpeg(file);

    OGGTag big = kWorldTag;
    big.Comment.clear();
    // The loop stops once the text reaches 100 KiB (102400 bytes); each line carries the
    // three-byte characters 東 and 京, so multibyte text runs across several pages.
    for (int i = 0; big.Comment.size() < 100 * 1024; ++i) {
        big.Comment += "line " + std::to_string(i) + " of a long note, 東京. ";
    }
    // A distinct tail means a comment cut short anywhere would not compare equal.
    big.Comment += "End";
    EXPECT_TRUE(WriteOggTag(file, big));
    saveFuzzSeed("fuzz_vorbis", file);
    EXPECT_EQ(read(file), big);
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing two 100 KiB strings.
    EXPECT_TRUE(ffprobeStreamTags(file)["comment"] == big.Comment);
    EXPECT_TRUE(mutagenComments(file).back() == "comment=" + big.Comment);

    const std::vector<OggPage> pagesAfter = splitPages(readFile(file));
    // More header pages push every audio page to a higher sequence number, which is why the audio
    // pages are compared through withoutNumbering below.
    EXPECT_GT(headerPageCount(pagesAfter), headerPageCount(pagesBefore));
    EXPECT_EQ(setupHeader(pagesAfter), setupHeader(pagesBefore));
    const std::vector<OggPage> audioBefore = audioPages(pagesBefore);
    const std::vector<OggPage> audioAfter = audioPages(pagesAfter);
    ASSERT_EQ(audioAfter.size(), audioBefore.size());
    for (std::size_t i = 0; i < audioAfter.size(); ++i) {
        // Only the sequence number and with it the CRC change.
        EXPECT_EQ(withoutNumbering(audioAfter[i]), withoutNumbering(audioBefore[i])) << i;
    }
    expectSequential(pagesAfter, pagesAfter[0].serial);
    EXPECT_EQ(decodeWithFfmpeg(file), samples);

    // Back to a small comment block, the file is the original again but for it.
    EXPECT_TRUE(WriteOggTag(file, {}));
    // With the small block the header pages shrink back, the sequence numbers return to the
    // original ones, and the audio pages are byte-identical again, CRCs included.
    const std::vector<OggPage> pagesSmall = splitPages(readFile(file));
    ASSERT_EQ(pagesSmall.size(), pagesBefore.size());
    // Comparison starts at the original header count because the header pages differ, the comment
    // header itself having changed.
    for (std::size_t i = headerPageCount(pagesBefore); i < pagesBefore.size(); ++i) {
        EXPECT_EQ(pagesSmall[i].bytes, pagesBefore[i].bytes) << "page " << i;
    }
}

TEST(VorbisFile, ChainedStreamChangesOnlyTheFirstLink) {
    TempDir dir;
    // Both links take the same serial number, which a rewriter must not confuse,
    // also where the first link lacks its end-of-stream mark.
    const fs::path first = oggencFile(dir, "first.ogg", 1.5, {"-s", "4242", "-t", "First"});
    const fs::path second = oggencFile(dir, "second.ogg", 1.0, {"-s", "4242", "-t", "Second"});
    const std::string secondBytes = readFile(second);
    const fs::path chained = dir / "chained.ogg";
    const OGGTag small = {.Title = "Chained"};
    // 70000 bytes is more than the 65025 (255 segments of 255 bytes) one Ogg page body can hold,
    // so the big case makes the first link's headers span extra pages.
    const OGGTag big = {.Title = "Chained", .Comment = std::string(70000, 'c')};

    // The first link is used as oggenc wrote it and with its end-of-stream flag cleared, so the
    // end of the first link cannot be found by that flag alone.
    for (const std::string& firstBytes : {readFile(first), withoutEndOfStream(readFile(first))}) {
        for (const OGGTag& tag : {small, big}) {
            // The chained file is rebuilt from the saved bytes before each write, because
            // WriteOggTag changed it in the round before.
            writeFile(chained, firstBytes + secondBytes);
            const std::vector<std::int16_t> samples = decodeWithFfmpeg(chained);
            EXPECT_TRUE(WriteOggTag(chained, tag));
            saveFuzzSeed("fuzz_vorbis", chained);
            EXPECT_EQ(read(chained), tag);

            const std::string after = readFile(chained);
            ASSERT_GT(after.size(), secondBytes.size());
            // The second link, with its own title and the same serial, must follow byte for byte
            // unchanged.
            EXPECT_TRUE(after.substr(after.size() - secondBytes.size()) == secondBytes);
            const std::vector<OggPage> audioBefore = audioPages(splitPages(firstBytes));
            const std::vector<OggPage> pagesAfter =
                splitPages(after.substr(0, after.size() - secondBytes.size()));
            const std::vector<OggPage> audioAfter = audioPages(pagesAfter);
            ASSERT_EQ(audioAfter.size(), audioBefore.size());
            for (std::size_t i = 0; i < audioAfter.size(); ++i) {
                EXPECT_EQ(withoutNumbering(audioAfter[i]), withoutNumbering(audioBefore[i])) << i;
            }
            // 4242 is the serial passed to oggenc with -s for both links.
            expectSequential(pagesAfter, 4242);
            EXPECT_EQ(decodeWithFfmpeg(chained), samples);
        }
    }
    // The second link's source still carries its own title, so the trailing bytes compared above
    // held a tag other than the one written.
    EXPECT_EQ(read(second).Title, "Second");
}

TEST(VorbisFile, BytesOutsidePagesAreFoundPastAndKept) {
    TempDir dir;
    const std::string good = readFile(oggencFile(dir, "good.ogg", 0.5));
    // The text contains the "OggS" capture pattern with no valid page behind it, a false match to
    // be passed over.
    const std::string garbage = "not a page, OggS nor this";
    // A page header whose 255 segments of 255 bytes run past the end of the file.
    const std::string falseHeader =
        "OggS"s + std::string(22, '\0') + "\xFF" + std::string(255, '\xFF');
    // The first 100 bytes of a real file begin a page that the file then ends inside.
    const std::string cutPage = good.substr(0, 100);
    struct Case {
        const char* name;
        std::string before;  // bytes in front of the stream
        std::string after;   // and behind it
    };
    const Case cases[] = {
        {"garbage in front and behind", garbage, garbage},
        {"false page header in front", falseHeader, ""},
        {"page cut short behind", "", cutPage},
        {"false page header behind", "", falseHeader},
    };
    const fs::path file = dir / "f.ogg";
    for (const Case& c : cases) {
        writeFile(file, c.before + good + c.after);
        // The stream is found past the stray bytes, and since oggenc got no tag options the tag
        // reads as empty.
        EXPECT_EQ(read(file), OGGTag{}) << c.name;
        EXPECT_TRUE(WriteOggTag(file, kWorldTag)) << c.name;
        saveFuzzSeed("fuzz_vorbis", file);
        EXPECT_EQ(read(file), kWorldTag) << c.name;
        const std::string bytes = readFile(file);
        // rfind at position 0 checks that the leading stray bytes are still at the front.
        EXPECT_TRUE(bytes.rfind(c.before, 0) == 0) << c.name;
        // The size check comes first so that size() - after.size() cannot wrap below zero.
        EXPECT_TRUE(bytes.size() >= c.after.size() &&
                    bytes.compare(bytes.size() - c.after.size(), c.after.size(), c.after) == 0)
            << c.name;
    }
}

TEST(VorbisFile, DamagedOrForeignFilesRaiseAndStayAsTheyWere) {
    TempDir dir;
    const std::string good = readFile(oggencFile(dir, "good.ogg", 0.5));
    // folder.ogg serves the last loop, and with good.ogg it is one of the three entries counted
    // below.
    fs::create_directory(dir / "folder.ogg");
    struct Case {
        const char* name;
        std::string bytes;
        std::string cause;
    };
    // The "not Vorbis" bytes keep the page framing of bytes 4 to 27 and swap the eight bytes from
    // offset 28 for others of equal length, so the first packet no longer opens with the Vorbis
    // identification mark.
    const Case cases[] = {
        {"text file", "hello, not a stream", "not an Ogg stream"},
        {"empty file", "", "not an Ogg stream"},
        {"cut inside the headers", good.substr(0, 200), "the file ends inside the Vorbis headers"},
        {"only the first page", good.substr(0, splitPages(good).at(0).bytes.size()),
         "the file ends inside the Vorbis headers"},
        {"not Vorbis",
         "OggS" + good.substr(4, 24) +
             "\x02"
             "xvorbis" +
             good.substr(36),
         "no Vorbis stream"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / "bad.ogg";
        writeFile(file, c.bytes);
        OGGTag tag = kWorldTag;
        try {
            ReadOggTag(file, tag);
            ADD_FAILURE() << c.name << ": read";
        } catch (const varnel::FileError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open " + file.string() + ": " + c.cause)
                << c.name;
        }
        // A read that throws leaves the caller's tag as it was rather than cleared.
        EXPECT_EQ(tag, kWorldTag) << c.name;
        EXPECT_THROW(WriteOggTag(file, kWorldTag), varnel::FileError) << c.name;
        // A write that throws leaves the file's bytes as they were.
        EXPECT_EQ(readFile(file), c.bytes) << c.name;
        // Three entries, good.ogg, folder.ogg and bad.ogg, mean no other file is left beside them.
        EXPECT_EQ(entries(dir.path()), 3u) << c.name;
    }
    OGGTag tag;
    // A path that does not exist and a directory both raise FileError, for reading and for
    // writing.
    for (const char* name : {"missing.ogg", "folder.ogg"}) {
        EXPECT_THROW(ReadOggTag(dir / name, tag), varnel::FileError) << name;
        EXPECT_THROW(WriteOggTag(dir / name, kWorldTag), varnel::FileError) << name;
    }
}

TEST(VorbisFile, ReadingChangesNothingAndWritingKeepsPermissions) {
    TempDir dir;
    const fs::path file = oggencFile(dir, "p.ogg", 0.5);
    // 0444 gives no one write permission, yet the write is expected to succeed and to keep that
    // mode.
    for (const mode_t mode : {0640, 0444}) {
        ::chmod(file.c_str(), mode);
        // The snapshot is taken before reading so that expectUnchanged can show the read altered
        // nothing.
        const FileSnapshot before(file);
        read(file);
        before.expectUnchanged();

        EXPECT_TRUE(WriteOggTag(file, kWorldTag));
        struct stat after {};
        ::stat(file.c_str(), &after);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file type bits of st_mode.
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(read(file), kWorldTag);
    }
}

TEST(VorbisFile, FailedWriteLeavesTheFileAsItWas) {
    TempDir dir;
    fs::create_directory(dir / "locked");
    const fs::path file = oggencFile(dir, "locked/song.ogg", 0.5, {"-t", "Old"});
    expectFailedWriteLeavesFile(file, [&] { WriteOggTag(file, kWorldTag); });
    // After the failed write the file still holds the title it was encoded with.
    EXPECT_EQ(read(file).Title, "Old");
}
