/*
 * These tests check AtomicFile, which writes into a temporary that becomes the target only on
 * commit or publishAs, and is dropped if neither happens. Several tests run twice, once with
 * unnamed temporaries and once with named, hidden ones. They switch modes through the static
 * setUnnamedFilesAllowed and set it back to true afterwards, since the setting outlives the test.
 * CreateNew never replaces an existing name, and publishAs returns false on a taken name so
 * another can be tried. removeAbandonedTemporaries and writeFileAtomically are tested alongside.
 */
#include "base/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "TestSupport.h"
#include "base/Error.h"

namespace fs = std::filesystem;
using varnel::AtomicFile;
using varnel::test::readFile;
using varnel::test::TempDir;
using varnel::test::writeFile;

namespace {

// Counts every entry, hidden temporaries included, so a leftover temporary shows up as an extra
// entry.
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
        // The scope closes right after commit, so the destructor also runs before the folder is
        // counted.
        file.commit();
    }
    EXPECT_EQ(readFile(target), "abc");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, CreateNewNeverReplacesAFile) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        AtomicFile::setUnnamedFilesAllowed(unnamed);
        TempDir dir;
        // A file that appears while the output is written is not replaced.
        const fs::path later = dir / "later.mp3";
        AtomicFile file(later, AtomicFile::Mode::CreateNew);
        // unnamed() reports which kind of temporary the switch actually produced.
        EXPECT_EQ(file.unnamed(), unnamed);
        file.write("new", 3);
        // The file appears after construction, while the output is still unpublished.
        writeFile(later, "someone else's");
        EXPECT_THROW(file.commit(), varnel::FileError);
        EXPECT_EQ(readFile(later), "someone else's");
        // The one entry left is the other program's file: the failed commit removed its own
        // temporary too.
        EXPECT_EQ(entries(dir.path()), 1u);
    }
    AtomicFile::setUnnamedFilesAllowed(true);
}

TEST(AtomicFile, PublishTakesAnotherNameWhenTheFirstIsTaken) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        AtomicFile::setUnnamedFilesAllowed(unnamed);
        TempDir dir;
        writeFile(dir / "a.mp3", "theirs");
        AtomicFile file(dir / "a.mp3", AtomicFile::Mode::CreateNew);
        file.write("ours", 4);
        // An unpublished file has no name a directory listing shows, or a hidden one.
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_TRUE(entry.path().filename() == "a.mp3" ||
                        entry.path().filename().string()[0] == '.');
        }
        EXPECT_FALSE(file.publishAs("a.mp3"));
        EXPECT_TRUE(file.publishAs("a_1.mp3"));
        EXPECT_EQ(file.target(), dir / "a_1.mp3");
        EXPECT_EQ(readFile(dir / "a.mp3"), "theirs");
        EXPECT_EQ(readFile(dir / "a_1.mp3"), "ours");
        EXPECT_EQ(entries(dir.path()), 2u);
    }
    AtomicFile::setUnnamedFilesAllowed(true);
}

TEST(AtomicFile, PublishingFollowsNoLinkPutInPlaceOfTheName) {
    TempDir dir;
    writeFile(dir / "victim", "keep me");
    AtomicFile file(dir / "out.mp3", AtomicFile::Mode::CreateNew);
    file.write("mp3", 3);
    // The link is placed on the target name after writing, just before publishing.
    fs::create_symlink(dir / "victim", dir / "out.mp3");
    EXPECT_FALSE(file.publishAs("out.mp3"));
    EXPECT_EQ(readFile(dir / "victim"), "keep me");
}

TEST(AtomicFile, AbandonedTemporariesGoWhenTheirOwnerIsGone) {
    AtomicFile::setUnnamedFilesAllowed(false);
    TempDir dir;
    // A named temporary of a killed program: no lock, and older than a moment.
    const fs::path abandoned = dir / ".song.mp3.varnel-Ab12Cd";
    writeFile(abandoned, "partial");
    // Aged five minutes to pass the age test, leaving only its missing owner to decide.
    fs::last_write_time(abandoned, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    // One of a live writer, and a user's file that only looks alike.
    AtomicFile live(dir / "live.mp3", AtomicFile::Mode::CreateNew);
    live.write("x", 1);
    // The live temporary is aged the same way, so only its live writer can keep it.
    fs::last_write_time(live.tempPath(),
                        fs::file_time_type::clock::now() - std::chrono::minutes(5));
    // Hidden and containing ".varnel-", yet not of the temporary's pattern, so it must stay.
    writeFile(dir / ".notes.varnel-x", "mine");
    // Returns how many were removed, here only the abandoned one.
    EXPECT_EQ(varnel::removeAbandonedTemporaries(dir.path()), 1);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(live.tempPath()));
    EXPECT_TRUE(fs::exists(dir / ".notes.varnel-x"));
    live.commit();
    EXPECT_EQ(readFile(dir / "live.mp3"), "x");
    AtomicFile::setUnnamedFilesAllowed(true);
}

TEST(AtomicFile, UncommittedFileLeavesNothing) {
    TempDir dir;
    {
        AtomicFile file(dir / "a.wav", AtomicFile::Mode::CreateNew);
        // The destructor without a commit removes the temporary.
        file.write("x", 1);
    }
    EXPECT_EQ(entries(dir.path()), 0u);
}

TEST(AtomicFile, ReplaceKeepsPermissions) {
    TempDir dir;
    const fs::path target = dir / "song.ogg";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    // The replacement keeps the old file's 0640 mode and leaves no temporary behind.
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
    // The folder is readable and searchable but not writable. The lambda returns 0 if the error
    // names x.mp3, 1 if no error came, and 2 if it came without the name.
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
