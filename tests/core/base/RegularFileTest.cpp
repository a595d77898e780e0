// Reading files a user names: only regular files, never past a bound, and
// nothing that could block.
#include "base/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>

#include "TestSupport.h"
#include "base/Error.h"

namespace fs = std::filesystem;
using varnel::test::TempDir;

TEST(RegularFile, ReadsOnlyRegularFilesWithinTheirBound) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    varnel::test::writeFile(dir / "ten", "0123456789");
    fs::create_symlink(dir / "ten", dir / "link");
    fs::create_symlink(dir / "fifo", dir / "fifo-link");
    const struct {
        fs::path file;
        std::string told;  // what follows "Cannot read <file>: ", or the bytes read
    } cases[] = {
        {dir / "ten", "0123456789"},
        {dir / "link", "0123456789"},  // a link to a file is that file
        {dir / "fifo", "not a regular file"},
        {dir / "fifo-link", "not a regular file"},
        {dir / "folder", "not a regular file (a folder)"},
        {"/dev/null", "not a regular file"},
        {dir / "missing", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        // A FIFO is refused at once, not read once someone writes to it.
        auto result = std::async(std::launch::async, [&] {
            try {
                return varnel::readRegularFile(c.file, 10, "a test file", "Cannot read");
            } catch (const varnel::FileError& e) {
                return std::string(e.what());
            }
        });
        ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        const std::string got = result.get();
        if (c.told == "0123456789") {
            EXPECT_EQ(got, c.told);
        } else {
            EXPECT_EQ(got, "Cannot read " + c.file.string() + ": " + c.told);
        }
    }

    // One byte past the bound is refused by its size, before it is read.
    try {
        varnel::readRegularFile(dir / "ten", 9, "a test file");
        ADD_FAILURE() << "read";
    } catch (const varnel::FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  (dir / "ten").string() + ": too large for a test file (more than 9 bytes)");
    }
    fs::resize_file(dir / "ten", 3u << 20);
    try {
        varnel::readRegularFile(dir / "ten", 2u << 20, "a test file");
        ADD_FAILURE() << "read";
    } catch (const varnel::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("(more than 2 MiB)"), std::string::npos) << e.what();
    }

    // Where a file may be missing, a missing one is nothing; anything else is as above.
    EXPECT_FALSE(varnel::readRegularFileIfPresent(dir / "missing", 10, "a test file"));
    EXPECT_FALSE(varnel::readRegularFileIfPresent(dir / "ten" / "below", 10, "a test file"));
    EXPECT_THROW(varnel::readRegularFileIfPresent(dir / "fifo", 10, "a test file"),
                 varnel::FileError);
}
