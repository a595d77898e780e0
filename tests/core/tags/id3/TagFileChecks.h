#pragma once

// Checks shared by the tests of the tag formats: a file that must stay as it
// was, and a write that must fail without leaving anything behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "TestSupport.h"
#include "base/Error.h"

namespace varnel::test {

inline std::size_t entries(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A file's bytes, permissions and change times.
class FileSnapshot {
public:
    explicit FileSnapshot(std::filesystem::path file) : file_(std::move(file)) {
        bytes_ = readFile(file_);
        ::stat(file_.c_str(), &stat_);
    }

    void expectUnchanged() const {
        struct stat now {};
        ::stat(file_.c_str(), &now);
        EXPECT_EQ(now.st_mode, stat_.st_mode) << file_;
        EXPECT_EQ(now.st_mtim.tv_sec, stat_.st_mtim.tv_sec) << file_;
        EXPECT_EQ(now.st_mtim.tv_nsec, stat_.st_mtim.tv_nsec) << file_;
        EXPECT_EQ(now.st_ctim.tv_nsec, stat_.st_ctim.tv_nsec) << file_;
        EXPECT_TRUE(readFile(file_) == bytes_) << file_ << " changed";
    }

private:
    std::filesystem::path file_;
    std::string bytes_;
    struct stat stat_ {};
};

// Runs the write as an unprivileged user on a file in a folder it may not
// write to: the write must raise a FileError that names the file, and the
// folder must hold the file, unchanged, and nothing else.
inline void expectFailedWriteLeavesFile(const std::filesystem::path& file,
                                        const std::function<void()>& write) {
    const std::filesystem::path folder = file.parent_path();
    chownToUnprivileged(folder);
    ::chmod(folder.c_str(), 0555);
    const FileSnapshot before(file);
    const int result = runUnprivileged([&] {
        try {
            write();
        } catch (const FileError& e) {
            return std::string(e.what()).find(file.string()) != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(result, 0) << "1: no error, 2: the message does not name the file";
    before.expectUnchanged();
    EXPECT_EQ(entries(folder), 1u);
}

// Tags through descriptors as a caller that publishes the result itself does:
// the source opened read-only with its offset left at its end, the target a
// fresh empty file. The source file and its descriptor's offset must be left
// as they were.
inline void writeThroughDescriptors(const std::filesystem::path& source,
                                    const std::filesystem::path& target,
                                    const std::function<void(int in, int out)>& write) {
    const FileSnapshot before(source);
    struct Descriptor {
        int fd;
        ~Descriptor() { ::close(fd); }
    };
    const Descriptor in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
    const Descriptor out{::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
    ASSERT_GE(in.fd, 0);
    ASSERT_GE(out.fd, 0);
    const off_t end = ::lseek(in.fd, 0, SEEK_END);
    write(in.fd, out.fd);
    EXPECT_EQ(::lseek(in.fd, 0, SEEK_CUR), end);
    before.expectUnchanged();
}

// A write into a descriptor that cannot be written must raise a FileError
// naming the file the caller showed.
inline void expectUnwritableDescriptorNamed(const std::filesystem::path& source,
                                            const std::function<void(int in, int out)>& write) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    const int readOnly = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    try {
        write(in, readOnly);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("shown name"), std::string::npos) << e.what();
    }
    ::close(in);
    ::close(readOnly);
}

}  // namespace varnel::test
