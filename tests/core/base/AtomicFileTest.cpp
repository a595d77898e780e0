#include "base/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "base/Error.h"

namespace fs = std::filesystem;
using varnel::AtomicFile;
using varnel::test::readFile;
using varnel::test::TempDir;
using varnel::test::writeFile;

namespace {

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

}  // namespace

TEST(AtomicFile, CreateNewAppearsOnlyOnCommit) {
    TempDir dir;
    const fs::path target = dir / "out.mp3";
    {
        AtomicFile file(target, AtomicFile::Mode::CreateNew);
        file.write("abc", 3);
        EXPECT_FALSE(fs::exists(target));
        file.commit();
    }
    EXPECT_EQ(readFile(target), "abc");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, CreateNewNeverReplacesAFile) {
    TempDir dir;
    const fs::path target = dir / "out.mp3";
    writeFile(target, "old");
    EXPECT_THROW(AtomicFile(target, AtomicFile::Mode::CreateNew), varnel::FileError);

    // A file that appears while the output is written is not replaced either.
    const fs::path later = dir / "later.mp3";
    AtomicFile file(later, AtomicFile::Mode::CreateNew);
    file.write("new", 3);
    writeFile(later, "someone else's");
    EXPECT_THROW(file.commit(), varnel::FileError);
    EXPECT_EQ(readFile(later), "someone else's");
    EXPECT_EQ(entries(dir.path()), 2u);
}

TEST(AtomicFile, UncommittedFileLeavesNothing) {
    TempDir dir;
    {
        AtomicFile file(dir / "a.wav", AtomicFile::Mode::CreateNew);
        file.write("x", 1);
    }
    EXPECT_EQ(entries(dir.path()), 0u);
}

TEST(AtomicFile, ReplaceKeepsPermissions) {
    TempDir dir;
    const fs::path target = dir / "song.ogg";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    varnel::writeFileAtomically(target, "new", 3);
    EXPECT_EQ(readFile(target), "new");
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, UnwritableFolderIsReportedWithTheFileName) {
    TempDir dir;
    varnel::test::chownToUnprivileged(dir.path());
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const int result = varnel::test::runUnprivileged([&] {
        try {
            AtomicFile file(dir / "x.mp3", AtomicFile::Mode::CreateNew);
            return 1;
        } catch (const varnel::FileError& e) {
            return std::string(e.what()).find("x.mp3") != std::string::npos ? 0 : 2;
        }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(entries(dir.path()), 0u);
}
