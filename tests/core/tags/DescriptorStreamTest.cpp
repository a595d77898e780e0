/*
 * Checks DescriptorStream, a stream over a caller's descriptor used through TagLib's IOStream
 * interface, by growing, shrinking and trimming a 3 MiB file in place. It also checks that a write
 * failure on /dev/full is kept by the stream, and that OtherFormatTags::write raises it as a
 * FileError naming the shown path and the system's message.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "TestSupport.h"
#include "base/Error.h"
#include "tags/TagInfo.h"
#include "tags/other/DescriptorStream.h"
#include "tags/other/OtherFormatTags.h"

namespace varnel::test {
namespace {

// Owns a descriptor for one scope; fd is -1 when open fails, and only a valid one is closed.
struct OpenFile {
    int fd;
    explicit OpenFile(const std::filesystem::path& file, int flags = O_RDWR)
        : fd(::open(file.c_str(), flags | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

TagLib::ByteVector bytes(const std::string& text) {
    return TagLib::ByteVector(text.data(), static_cast<unsigned int>(text.size()));
}

// TagLib grows and shrinks a file in place when its tags change size: every
// byte behind the edit must move with it, also across the chunks it is moved in.
TEST(DescriptorStream, InsertAndRemoveMoveTheRestOfTheFile) {
    TempDir dir;
    // 3 << 20 is 3 MiB; the letters repeat every 23 bytes, so a tail shifted by anything but a
    // multiple of 23 no longer matches.
    std::string tail(3 << 20, '\0');
    for (std::size_t i = 0; i < tail.size(); ++i) {
        tail[i] = static_cast<char>('a' + i % 23);
    }
    const struct {
        const char* name;
        unsigned long start, replace;
        std::string data;
    } cases[] = {{"grow", 4, 2, "WXYZ"},
                 {"shrink", 4, 4, "Q"},
                 {"same size", 0, 3, "abc"},
                 {"at the end", 10, 0, "END"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The end case leaves out the tail, so its start of 10 is the file's end and the insert
        // only appends.
        const std::string before = "0123456789" + (c.start == 10 ? std::string() : tail);
        const auto file = dir / "f";
        writeFile(file, before);
        {
            OpenFile open(file);
            DescriptorStream stream(open.fd, "f");
            stream.insert(bytes(c.data), c.start, c.replace);
            EXPECT_EQ(stream.error(), "");
            // The position ends just after the written data, e.g. 4 + 4 = 8 for the grow case.
            EXPECT_EQ(stream.tell(), static_cast<long>(c.start + c.data.size()));
        }
        std::string expected = before;
        expected.replace(c.start, c.replace, c.data);
        EXPECT_TRUE(readFile(file) == expected);
    }
    const auto file = dir / "r";
    writeFile(file, "0123456789" + tail);
    {
        OpenFile open(file);
        DescriptorStream stream(open.fd, "r");
        // Removes bytes 2 to 6, "23456", leaving "01789" ahead of the tail.
        stream.removeBlock(2, 5);
        stream.seek(-3, TagLib::IOStream::End);
        EXPECT_EQ(stream.readBlock(10), bytes(tail.substr(tail.size() - 3)));
        // At the end of the file a read gives no bytes.
        EXPECT_TRUE(stream.readBlock(10).isEmpty());
    }
    EXPECT_TRUE(readFile(file) == "01789" + tail);
}

// A write that fails is kept, and nothing is written after it.
TEST(DescriptorStream, KeepsTheFirstFailure) {
    OpenFile full("/dev/full", O_WRONLY);
    ASSERT_GE(full.fd, 0);
    DescriptorStream stream(full.fd, "/music/full.flac");
    stream.writeBlock(bytes("tags"));
    EXPECT_EQ(stream.error(), "No space left on device");
    // Nothing reached the device, so the position stays at 0.
    EXPECT_EQ(stream.tell(), 0);
}

// A target that cannot hold the copy is reported, not tagged halfway.
TEST(OtherFormatTagWriter, ReportsAFullDisk) {
    TempDir dir;
    const auto source = dir / "untagged.flac";
    ffmpegTone(source, 0.3, {"-c:a", "flac"});
    OpenFile in(source, O_RDONLY);
    OpenFile full("/dev/full", O_WRONLY);
    TagFields tags;
    tags.title = "Song";
    try {
        // The tagged copy goes to /dev/full, so this call must throw; returning counts as a
        // failure.
        OtherFormatTags::write(in.fd, full.fd, "/music/Song.flac", tags);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("/music/Song.flac"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace varnel::test
