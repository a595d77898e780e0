// The byte sources and sinks under the tag readers and writers: a file, a
// descriptor the caller owns and bytes in memory must answer alike.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "base/Error.h"
#include "tags/TagInfo.h"

namespace fs = std::filesystem;
using varnel::DescriptorSink;
using varnel::FileError;
using varnel::TagSource;
using varnel::test::readFile;
using varnel::test::TempDir;
using varnel::test::writeFile;

namespace {

// The error message of a call that must raise a FileError.
std::string errorOf(const std::function<void()>& call) {
    // Only FileError is caught; a call that returns gives "(no error)", which no expected message
    // equals, and other exceptions escape and fail the test.
    try {
        call();
    } catch (const FileError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(TagSource, FileDescriptorAndMemoryReadAlike) {
    TempDir dir;
    const std::string bytes = "0123456789";
    const fs::path file = dir / "f.bin";
    writeFile(file, bytes);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::lseek(fd, 7, SEEK_SET);

    TagSource byPath(file);
    TagSource byDescriptor = TagSource::onDescriptor(fd, "shown.bin");
    TagSource inMemory = TagSource::inMemory(bytes, "shown.bin");
    // All three sources must answer alike: reads are clipped to the 10 bytes, so 5 bytes from 8
    // give "89", and reads at the end or before the start give nothing.
    for (TagSource* source : {&byPath, &byDescriptor, &inMemory}) {
        EXPECT_EQ(source->size(), 10);
        EXPECT_EQ(source->readAt(3, 4), "3456");
        EXPECT_EQ(source->readAt(8, 5), "89");
        EXPECT_EQ(source->readAt(10, 1), "");
        EXPECT_EQ(source->readAt(-1, 2), "");
        char buffer[8] = {};
        // After seeking to 6 only 4 of the 8 requested bytes remain, and the next read returns 0.
        source->seek(6);
        EXPECT_EQ(source->read(buffer, sizeof buffer), 4u);
        EXPECT_EQ(std::string(buffer, 4), "6789");
        EXPECT_EQ(source->read(buffer, sizeof buffer), 0u);
    }
    EXPECT_EQ(byDescriptor.path(), "shown.bin");
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 7);  // the caller's offset is left alone
    ::close(fd);
}

TEST(TagSource, DescriptorsThatAreNotRegularFilesAreRefusedByName) {
    TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end of a FIFO open without waiting for a writer.
    const int fifoFd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int dirFd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each message names the file by the shown name and says why: a FIFO, a folder, or the
    // system's text for a bad descriptor.
    EXPECT_EQ(errorOf([&] { TagSource::onDescriptor(fifoFd, "x.mp3"); }),
              "Cannot open x.mp3: not a regular file");
    EXPECT_EQ(errorOf([&] { TagSource::onDescriptor(dirFd, "x.mp3"); }),
              "Cannot open x.mp3: it is a folder");
    EXPECT_EQ(errorOf([&] { TagSource::onDescriptor(-1, "x.mp3"); }),
              "Cannot open x.mp3: Bad file descriptor");
    ::close(fifoFd);
    ::close(dirFd);
}

TEST(DescriptorSink, WritesFromTheStartWhateverTheOffsetAndNamesTheFile) {
    TempDir dir;
    const fs::path file = dir / "out.bin";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::lseek(fd, 5, SEEK_SET);
    DescriptorSink sink(fd, "shown.bin");
    sink.write("abc", 3);
    sink.write("de", 2);
    EXPECT_EQ(sink.written(), 5);
    EXPECT_EQ(readFile(file), "abcde");
    ::close(fd);

    const int readOnly = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // Writing through a read-only descriptor fails with EBADF, raised as a FileError under the
    // shown name; the file keeps its five bytes.
    DescriptorSink refused(readOnly, "shown.bin");
    EXPECT_EQ(errorOf([&] { refused.write("x", 1); }),
              "Cannot write shown.bin: Bad file descriptor");
    ::close(readOnly);
    EXPECT_EQ(readFile(file), "abcde");
}
