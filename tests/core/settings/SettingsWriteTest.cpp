/*
 * Exercises FileSettingsStore writes, and where writes land in the text through
 * MemorySettingsStore. A rewrite must keep every unrelated line of a hand-edited file and leave no
 * temporary beside it. The first write must create missing folders, and the default store lives
 * under XDG_CONFIG_HOME. Values must read back unchanged, text that would break the format must be
 * refused, the file mode must survive, a batch must be stored whole or not at all, and refused
 * writes must keep the old file. A parametrized suite pins the line each write goes to, and the
 * last test covers temporaries left by a killed rewrite.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "TestSupport.h"
#include "base/Error.h"
#include "settings/FileSettingsStore.h"
#include "settings/MemorySettingsStore.h"

namespace fs = std::filesystem;
using varnel::FileSettingsStore;
using varnel::test::readFile;
using varnel::test::TempDir;
using varnel::test::writeFile;

namespace {

// The names in a folder: a write leaves no temporary file behind.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace

TEST(SettingsWrite, KeepsEveryOtherLineOfAHandEditedFile) {
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    writeFile(file,
              "\xEF\xBB\xBF; my settings\r\n"
              "[MP3]\r\n"
              "  Bitrate = 5 ; old\r\n"
              "mine=keep me\r\n"
              "\r\n"
              "; about ogg\r\n"
              "[ogg]\r\n"
              "bitrate=4\r\n"
              "[unknown]\r\n"
              "x=y");
    FileSettingsStore store(file);
    store.writeInteger("mp3", "bitrate", 7);
    store.writeInteger("mp3", "quality", 2);
    store.writeBool("MP3Expert", "Bit", false);
    store.writeString("ogg", "comment", "a = b");
    // Traced: the existing "  Bitrate = 5 ; old" line in "[MP3]" keeps its indent and " = " but
    // loses the trailing comment. quality, new to the section, goes after its last key, before the
    // blank line. comment follows bitrate in [ogg], with "a = b" unquoted, and [MP3Expert] is
    // appended after a blank line. Every added line takes the file's CRLF, and the last line "x=y"
    // gains its missing line end.
    EXPECT_EQ(readFile(file),
              "\xEF\xBB\xBF; my settings\r\n"
              "[MP3]\r\n"
              "  Bitrate = 7\r\n"
              "mine=keep me\r\n"
              "quality=2\r\n"
              "\r\n"
              "; about ogg\r\n"
              "[ogg]\r\n"
              "bitrate=4\r\n"
              "comment=a = b\r\n"
              "[unknown]\r\n"
              "x=y\r\n"
              "\r\n"
              "[MP3Expert]\r\n"
              "Bit=0\r\n");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"Varnel.ini"});
}

TEST(SettingsWrite, FirstWriteCreatesTheFolderAndTheFile) {
    TempDir dir;
    const fs::path file = dir / "config" / "Varnel" / "Varnel.ini";
    FileSettingsStore store(file);
    // The first write creates both missing folders. Later writes add to the file in the order
    // made, and each new section comes after a blank line.
    store.write(varnel::keys::kFadeIn, true);
    store.write(varnel::keys::kFadeInTime, 20);
    store.write(varnel::keys::kMainPath, "/home/u/Music");
    EXPECT_EQ(readFile(file), "[Fade]\nIn=1\nIntime=20\n\n[Main]\nPath=/home/u/Music\n");
}

TEST(SettingsWrite, TheDefaultStoreIsTheUsersSettingsFile) {
    TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    FileSettingsStore store;
    store.writeInteger("wma", "format", 3);
    // The variable is restored only after the write, so it is in force whether the store resolves
    // its path at construction or at writing. A variable that was unset is unset again rather than
    // set to empty.
    old ? ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(readFile(dir / "Varnel" / "Varnel.ini"), "[wma]\nformat=3\n");
}

TEST(SettingsWrite, ValuesReadBackAsWritten) {
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    FileSettingsStore store(file);
    const std::string texts[] = {
        "",
        "a=b",
        "  leading",
        "trailing\t",
        "\"quoted\"",
        "'single'",
        "\"",
        "\"\"",
        "x;y#z",
        "C:\\My Music",
        "/music/M\xC3\xBCsik \xE6\x97\xA5\xE6\x9C\xAC",  // UTF-8 as it is
    };
    // Each value is read back through a fresh store, so it comes from the file and not from
    // anything the writing store holds. Outer blanks, quotes, ';' and '#' must all come back as
    // written; the placement cases show double quotes being added around outer blanks and quotes.
    for (const std::string& text : texts) {
        store.writeString("Main", "Path", text);
        EXPECT_EQ(FileSettingsStore(file).readString("Main", "Path", "default"), text);
    }
    // Includes both ends of the 32-bit range.
    for (const int number : {0, -1, 17, 48000, 2147483647, -2147483647 - 1}) {
        store.writeInteger("x", "n", number);
        EXPECT_EQ(FileSettingsStore(file).readInteger("x", "n", 5), number);
    }
    for (const bool on : {true, false}) {
        store.writeBool("x", "b", on);
        // The default is the opposite value, so a read that misses the key cannot pass.
        EXPECT_EQ(FileSettingsStore(file).readBool("x", "b", !on), on);
    }
}

TEST(SettingsWrite, TextThatWouldBreakTheFileIsRefused) {
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    writeFile(file, "[Main]\nPath=/old\n");
    FileSettingsStore store(file);
    // Line ends in a value, "]" in a section, "=" or a leading ';' or blank in a key, and an empty
    // section each could not be read back as the same section, key and value. Every one throws
    // before the file is touched, as the last check shows.
    EXPECT_THROW(store.writeString("Main", "Path", "/a\nb=c"), varnel::SettingsError);
    EXPECT_THROW(store.writeString("Main", "Path", "/a\rb"), varnel::SettingsError);
    EXPECT_THROW(store.writeString("Ma]in", "Path", "x"), varnel::SettingsError);
    EXPECT_THROW(store.writeString("Main", "Pa=th", "x"), varnel::SettingsError);
    EXPECT_THROW(store.writeString("Main", ";Path", "x"), varnel::SettingsError);
    EXPECT_THROW(store.writeString("Main", " Path", "x"), varnel::SettingsError);
    EXPECT_THROW(store.writeInteger("", "n", 1), varnel::SettingsError);
    EXPECT_EQ(readFile(file), "[Main]\nPath=/old\n");
}

TEST(SettingsWrite, KeepsTheFilePermissions) {
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    writeFile(file, "[mp3]\n");
    ::chmod(file.c_str(), 0600);
    FileSettingsStore(file).writeInteger("mp3", "bitrate", 1);
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

namespace {

// One way a write can be refused: where the file lies under the test folder, the step that takes
// away a needed permission, and the expected cause, in which PARENT stands for the file's folder.
struct Refusal {
    const char* name;
    fs::path relativeFile;
    // Makes the write impossible for the unprivileged user.
    void (*prepare)(const fs::path& dir, const fs::path& file);
    // What the refusal gives as its cause, after the file's name.
    const char* cause;
};

void PrintTo(const Refusal& value, std::ostream* out) {
    *out << value.name;
}

}  // namespace

TEST(SettingsWrite, ABatchStoresAllItsValuesOrNone) {
    using namespace varnel::keys;
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    writeFile(file, "; mine\n[mp3]\nbitrate=3\n");
    FileSettingsStore store(file);

    // Values are collected first and stored by one writeAll; the text is the same as three single
    // writes would give, with new sections appended in the order written.
    varnel::SettingsBatch batch;
    batch.write(kMp3Bitrate, 11);
    batch.write(kVbrHeader, false);
    batch.write(kMainPath, "/music/out");
    store.writeAll(batch);
    EXPECT_EQ(readFile(file),
              "; mine\n[mp3]\nbitrate=11\n\n[MP3VBR]\nvbrck=0\n\n[Main]\nPath=/music/out\n");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"Varnel.ini"});

    // A value that cannot be stored stops the batch before anything is written.
    const std::string before = readFile(file);
    varnel::SettingsBatch broken;
    // The first value is valid but the second holds a line end, so writeAll throws and bitrate
    // stays 11 on disk, not 2.
    broken.write(kMp3Bitrate, 2);
    broken.write(kMainPath, "two\nlines");
    EXPECT_THROW(store.writeAll(broken), varnel::SettingsError);
    EXPECT_EQ(readFile(file), before);

    varnel::MemorySettingsStore memory;
    memory.writeAll(batch);
    // Three values cost one rewrite of the text.
    EXPECT_EQ(memory.rewrites(), 1);
    EXPECT_EQ(memory.read(kMp3Bitrate), 11);
}

class SettingsWriteRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(SettingsWriteRefused, RaisesUnableToWriteAndKeepsTheOldFile) {
    TempDir dir;
    const fs::path file = dir / GetParam().relativeFile;
    const std::string old = "; mine\n[mp3]\nbitrate=3\n";
    // An old file is laid down only when its folder exists; for FolderCannotBeMade the folder is
    // absent and must stay so.
    if (fs::exists(file.parent_path())) {
        writeFile(file, old);
    }
    varnel::test::chownToUnprivileged(dir.path());
    GetParam().prepare(dir.path(), file);
    std::string cause = GetParam().cause;
    if (const std::size_t at = cause.find("PARENT"); at != std::string::npos) {
        // 6 is the length of "PARENT", which is replaced by the file's folder.
        cause.replace(at, 6, file.parent_path().string());
    }
    const std::string want = "Unable to write to " + file.string() + ": " + cause;
    // Result codes: 1 when a write succeeded, 2 for a FileError with another message (printed to
    // stderr), 3 for any other exception. The batch's code is multiplied by 10, so 10, 20 or 30
    // show the batch failed where the single write behaved.
    const int result = varnel::test::runUnprivileged([&] {
        FileSettingsStore store(file);
        const auto refused = [&](const auto& write) {
            try {
                write();
                return 1;
            } catch (const varnel::FileError& e) {
                if (e.what() != want) {
                    std::fprintf(stderr, "refused with: %s\nexpected:     %s\n", e.what(),
                                 want.c_str());
                    return 2;
                }
                return 0;
            } catch (...) {
                return 3;
            }
        };
        // The batch also touches a key in another section; it must fail with the same message as
        // the single write.
        varnel::SettingsBatch batch;
        batch.write(varnel::keys::kMp3Bitrate, 7);
        batch.write(varnel::keys::kWavMode, 2);
        const int single = refused([&] { store.writeInteger("mp3", "bitrate", 7); });
        return single != 0 ? single : 10 * refused([&] { store.writeAll(batch); });
    });
    EXPECT_EQ(result, 0);
    // After both refusals the old text must remain and the folder must hold no other file, so no
    // temporary is left.
    if (fs::exists(file.parent_path())) {
        EXPECT_EQ(readFile(file), old);
        EXPECT_EQ(namesIn(file.parent_path()), std::set<std::string>{"Varnel.ini"});
    } else {
        EXPECT_FALSE(fs::exists(file));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWriteRefused,
    ::testing::Values(Refusal{"ReadOnlyFolder", "Varnel.ini",
                              [](const fs::path& dir, const fs::path&) {
                                  // The file itself stays writable here, yet the expected cause is
                                  // about creating a file in the folder, so a write needs a new
                                  // file beside the old one.
                                  fs::permissions(dir,
                                                  fs::perms::owner_read | fs::perms::owner_exec);
                              },
                              "cannot create a file in PARENT: Permission denied"},
                      Refusal{"ReadOnlyFile", "Varnel.ini",
                              [](const fs::path&, const fs::path& file) {
                                  // The folder stays writable, so the file could be replaced; the
                                  // refusal comes from the file's own read-only mode.
                                  fs::permissions(file, fs::perms::owner_read);
                              },
                              "the file is read-only"},
                      Refusal{"FolderCannotBeMade", "Varnel/Varnel.ini",
                              [](const fs::path& dir, const fs::path&) {
                                  // The read-only test folder keeps the Varnel subfolder from
                                  // being made.
                                  fs::permissions(dir,
                                                  fs::perms::owner_read | fs::perms::owner_exec);
                              },
                              "cannot create the folder PARENT: Permission denied"},
                      // Replacing a file we cannot read would lose the settings in it.
                      Refusal{"UnreadableFile", "Varnel.ini",
                              [](const fs::path&, const fs::path& file) {
                                  fs::permissions(file, fs::perms::owner_write);
                              },
                              "cannot read it: Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// One placement case: the text before, the write made, and the exact text after.
struct Placement {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

void PrintTo(const Placement& value, std::ostream* out) {
    *out << value.name;
}

}  // namespace

class SettingsWritePlacement : public ::testing::TestWithParam<Placement> {};

// A write changes the line a read finds, or adds the key where a reader of the
// file would look for it.
TEST_P(SettingsWritePlacement, WritesLandWhereAReadFindsThem) {
    // Runs on MemorySettingsStore, so no files are involved; the read afterwards shows that the
    // changed line is the one reads use.
    const Placement& p = GetParam();
    varnel::MemorySettingsStore store(p.before);
    store.writeString(p.section, p.key, p.value);
    EXPECT_EQ(store.text(), p.after);
    EXPECT_EQ(store.readString(p.section, p.key, "missing"), p.value);
}

// Points to trace: k and K are one key, so only the first is changed. A key in a repeated section
// is changed where it stands, but a new key goes to the first section. A new key follows the
// section's last key, not the blank line and comment before the next section. ";k=0" is no key, so
// k=1 goes right after the header. A value with outer blanks or quotes is wrapped in double
// quotes, and the line keeps its " = ".
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWritePlacement,
    ::testing::Values(
        Placement{"EmptyFile", "", "s", "k", "v", "[s]\nk=v\n"},
        Placement{"FirstOfTwoKeys", "[s]\nk=1\nK=2\n", "S", "k", "3", "[s]\nk=3\nK=2\n"},
        Placement{"KeyInARepeatedSection", "[s]\na=1\n[t]\n[S]\nk=1\n", "s", "k", "2",
                  "[s]\na=1\n[t]\n[S]\nk=2\n"},
        Placement{"NewKeyGoesToTheFirstSection", "[s]\na=1\n[t]\n[s]\nb=1\n", "s", "k", "2",
                  "[s]\na=1\nk=2\n[t]\n[s]\nb=1\n"},
        Placement{"NewKeyAfterTheLastKeyNotAfterTheNextSectionsComment",
                  "[s]\na=1\n\n; about t\n[t]\n", "s", "b", "2",
                  "[s]\na=1\nb=2\n\n; about t\n[t]\n"},
        Placement{"SectionWithoutKeys", "[s]\n[t]\nk=1\n", "s", "x", "1", "[s]\nx=1\n[t]\nk=1\n"},
        Placement{"AKeyBeforeAnySectionIsNotTheKey", "k=0\n[s]\n", "s", "k", "1",
                  "k=0\n[s]\nk=1\n"},
        Placement{"CommentedKeyIsNotTheKey", "[s]\n;k=0\n", "s", "k", "1", "[s]\nk=1\n;k=0\n"},
        Placement{"NewSectionAfterABlankLine", "[s]\na=1", "t", "k", "v", "[s]\na=1\n\n[t]\nk=v\n"},
        Placement{"BlanksKeptByQuotes", "[s]\nk = old\n", "s", "k", " x ", "[s]\nk = \" x \"\n"},
        Placement{"QuotesKeptByQuotes", "", "s", "k", "'x'", "[s]\nk=\"'x'\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A rewrite killed midway leaves its hidden temporary; the next start removes
// it, but not one whose writer is still at work (it holds a lock on it).
TEST(SettingsWrite, TemporariesOfAKilledRewriteGoAtTheNextStart) {
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    writeFile(file, "[mp3]\nbitrate=3\n");
    // Temporaries carry a hidden name built from the file's name. Both are made five minutes old,
    // so age alone cannot set them apart; only the lock does.
    const fs::path abandoned = dir / ".Varnel.ini.varnel-Ab12Cd";
    const fs::path busy = dir / ".Varnel.ini.varnel-Xy34Zw";
    writeFile(abandoned, std::string(1000, 'x'));
    writeFile(busy, std::string(1000, 'y'));
    for (const fs::path& temp : {abandoned, busy}) {
        fs::last_write_time(temp, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    }
    // An exclusive flock stands for a writer still at work; O_CLOEXEC keeps the descriptor out of
    // any program the process runs.
    const int held = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // Constructing the store is enough to remove the abandoned temporary, while the locked one
    // stays and the real file still reads as before.
    FileSettingsStore store(file);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Varnel.ini", busy.filename()}));
    EXPECT_EQ(store.readInteger("mp3", "bitrate", 0), 3);
    ::close(held);
}
