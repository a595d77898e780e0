// varnel-cli theme pack and dump, end to end, with the files judged by the
// core's own reader.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cstdio>

#include "CliChild.h"
#include "TestSupport.h"
#include "theme/ThemeFile.h"
#include "theme/ThemeFolder.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace varnel::test;
using varnel::theme::ThemeData;

namespace {

// Prepends the binary path to the arguments and runs it.
CommandResult cli(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VARNEL_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

// A 2 x 1 24-bit BMP, the kind of picture a theme holds.
std::string tinyBmp() {
    // Two 3-byte pixels plus 2 bytes of padding make an 8-byte row, a multiple of 4 as BMP rows
    // require.
    std::string pixels = "\x00\x00\xff\x00\xff\x00\x00\x00"s;  // red, green, row padding
    // The pieces add to 4 + 4 + 4 + 2 + 2 + 4 + 4 + 16 = 40 bytes.
    std::string info = "\x28\0\0\0"s + "\x02\0\0\0"s + "\x01\0\0\0"s + "\x01\0"s + "\x18\0"s +
                       std::string(4, '\0') + "\x08\0\0\0"s + std::string(16, '\0');
    // The total is 14 + 40 + 8 = 62. That fits the one char written, and three zero bytes follow
    // to fill out the field.
    const auto size = static_cast<char>(14 + info.size() + pixels.size());
    return "BM"s + size + "\0\0\0"s + std::string(4, '\0') + "\x36\0\0\0"s + info + pixels;
}

// Only a signature, the start of a chunk and filler. That is enough for pack to accept it as PNG,
// as the first test shows.
const std::string kPng = "\x89PNG\r\n\x1a\n"s + "\0\0\0\rIHDR"s + std::string(17, '\1');

std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// values.txt exercises the parser. It includes a comment, a CRLF ending, spaces around the name
// and "=", a value holding "=" with its trailing space kept, a blank line, sections in any case,
// and a text whose name ends in Int.
void writeSourceFolder(const fs::path& folder) {
    fs::create_directories(folder);
    writeFile(folder / "TitleBarButtonImage.bmp", tinyBmp());
    writeFile(folder / "ButtonImage.png", kPng);
    writeFile(folder / "values.txt",
              "# kinds by name above the first section\n"
              "FormBorderColor=8355711\r\n"
              "  TitleBarButtonRightOffsetInt = -2\n"
              "ButtonTransparentBool=true\n"
              "Author=Ocean = Sky \n"
              "\n"
              "[Texts]\n"
              "CountInt=not a number\n"
              "[Integers]\n"
              "Width=+40\n"
              "[booleans]\n"
              "Shadow=0\n");
}

// What reading the packed file must give. "+40" becomes 40, CountInt stays text under [Texts], and
// Author keeps "Ocean = Sky " from the first "=" on.
const ThemeData kSourceTheme{
    .images = {{"TitleBarButtonImage", bytesOf(tinyBmp())}, {"ButtonImage", bytesOf(kPng)}},
    .integers = {{"FormBorderColor", 8355711}, {"TitleBarButtonRightOffsetInt", -2}, {"Width", 40}},
    .booleans = {{"ButtonTransparentBool", true}, {"Shadow", false}},
    .texts = {{"Author", "Ocean = Sky "}, {"CountInt", "not a number"}},
};

}  // namespace

TEST(CliTheme, PackThenDumpThenPackAgain) {
    TempDir dir;
    writeSourceFolder(dir / "source");
    CommandResult r =
        cli({"theme", "pack", (dir / "source").string(), (dir / "a.vtheme").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The counts prove every entry of the folder landed in the right kind.
    EXPECT_NE(r.out.find("2 images, 3 integers, 2 booleans, 2 texts"), std::string::npos) << r.out;
    saveFuzzSeed("fuzz_theme", dir / "a.vtheme");
    // The packed file is judged by the core's reader, not by the CLI.
    EXPECT_EQ(varnel::theme::readThemeFile(dir / "a.vtheme"), kSourceTheme);

    r = cli({"theme", "dump", (dir / "a.vtheme").string(), (dir / "dumped").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A clean theme dumps without a single warning.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(dir / "dumped" / "TitleBarButtonImage.bmp"), tinyBmp());
    EXPECT_EQ(readFile(dir / "dumped" / "ButtonImage.png"), kPng);

    r = cli({"theme", "pack", (dir / "dumped").string(), (dir / "b.vtheme").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Packing the dumped folder must give a byte-identical file. This ties dump's output to pack's
    // input and shows packing the same content twice gives the same bytes.
    EXPECT_EQ(readFile(dir / "b.vtheme"), readFile(dir / "a.vtheme"));
}

TEST(CliTheme, DumpsADamagedFileAsFarAsItReads) {
    TempDir dir;
    // Holds one image and two integers, in three records.
    const ThemeData whole{.images = {{"Picture", {0x01, 0x02, 0x03}}},
                          .integers = {{"AInt", 1}, {"BInt", 2}}};
    varnel::theme::writeThemeFile(dir / "whole.vtheme", whole);
    std::string bytes = readFile(dir / "whole.vtheme");
    // Records: image at 24, AInt at 104, BInt at 185. Point AInt's next back to the image.
    ASSERT_EQ(le32(bytes, 104 + 73), 185u);
    // Writes 24, the image's offset, little-endian. Following the chain from AInt now returns to a
    // record already read.
    bytes.replace(104 + 73, 4, "\x18\0\0\0"s);
    writeFile(dir / "loop.vtheme", bytes);
    saveFuzzSeed("fuzz_theme", dir / "loop.vtheme");

    const CommandResult r =
        cli({"theme", "dump", (dir / "loop.vtheme").string(), (dir / "out").string()});
    // A loop in the chain is a warning, not a failure. What was read before it is still written
    // out.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("warning: " + (dir / "loop.vtheme").string() +
                         ": record at offset 24 was already read"),
              std::string::npos)
        << r.err;
    // An image whose bytes name no known type is dumped with the .bin extension.
    EXPECT_EQ(readFile(dir / "out" / "Picture.bin"), "\x01\x02\x03");
    const std::string values = readFile(dir / "out" / "values.txt");
    EXPECT_NE(values.find("AInt=1\n"), std::string::npos) << values;
    // BInt lies past the broken link, so it is never reached.
    EXPECT_EQ(values.find("BInt"), std::string::npos) << values;
}

TEST(CliTheme, DumpTellsWhatAFolderCannotHold) {
    TempDir dir;
    varnel::theme::writeThemeFile(dir / "odd.vtheme",
                                  ThemeData{.images = {{"a/b", {1}}, {"Fine", {2}}},
                                            .integers = {{"Has=Equals", 1}, {"OkInt", 3}},
                                            .texts = {{"Lines", "one\ntwo"}}});
    const CommandResult r =
        cli({"theme", "dump", (dir / "odd.vtheme").string(), (dir / "out").string()});
    // Exit code 1 reports entries left out, yet the dump keeps going with the rest.
    EXPECT_EQ(r.exitCode, 1);
    for (const char* told : {"image \"a/b\" left out", "integer \"Has=Equals\" left out",
                             "text \"Lines\" left out: its text holds a line break"}) {
        EXPECT_NE(r.err.find(told), std::string::npos) << told << "\n" << r.err;
    }
    // Everything else is written.
    EXPECT_EQ(readFile(dir / "out" / "Fine.bin"), "\x02");
    EXPECT_NE(readFile(dir / "out" / "values.txt").find("OkInt=3\n"), std::string::npos);
    // The "a/b" name must not produce a folder "a".
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(CliTheme, ClearErrorsNamingTheFile) {
    TempDir dir;
    const fs::path out = dir / "out.vtheme";
    const struct {
        const char* what;
        std::string fileName;  // inside the source folder; empty: no such file
        std::string content;
        std::string told;  // what stderr says after the file's path
    } packCases[] = {
        {"a stray file", "README.md", "hello", ": neither an image"},
        {"a line without =", "values.txt", "AInt=1\nFoo\n", ": line 2: not a Name=value line"},
        {"a bad integer", "values.txt", "FormBorderColor=#FF0000\n",
         ": line 1: the integer FormBorderColor"},
        {"an integer too large", "values.txt", "[Integers]\nBig=2147483648\n",
         ": line 2: the integer Big"},
        {"a bad boolean", "values.txt", "ButtonTransparentBool=yes\n", ": line 1: the boolean"},
        {"a name given twice", "values.txt", "AInt=1\naint=2\n",
         ": line 2: aint is given twice (also on line 1)"},
        {"an unknown section", "values.txt", "[Colours]\n", ": line 1: unknown section [Colours]"},
        {"a name too long", "values.txt", std::string(65, 'n') + "=x\n", ": line 1: the name"},
        {"a PNG that is not one", "ButtonImage.png", "BM....", ": not a PNG image"},
        {"an image name too long", std::string(65, 'i') + ".bin", "x", ": the name"},
    };
    // Each case starts from the good folder without values.txt and adds exactly one bad file, so
    // the error can only come from that file.
    for (const auto& c : packCases) {
        SCOPED_TRACE(c.what);
        const fs::path source = dir / "source";
        fs::remove_all(source);
        writeSourceFolder(source);
        fs::remove(source / "values.txt");
        writeFile(source / c.fileName, c.content);
        const CommandResult r = cli({"theme", "pack", source.string(), out.string()});
        EXPECT_NE(r.exitCode, 0);
        // The message starts with the full path of the bad file. Cases check only as much of the
        // wording as identifies the rule, such as 2147483648 being past the integer range, "aint"
        // clashing with "AInt", and a 65-character name.
        EXPECT_NE(r.err.find((source / c.fileName).string() + c.told), std::string::npos) << r.err;
        // A failed pack leaves no output file.
        EXPECT_FALSE(fs::exists(out));
    }

    // Two images for one key.
    writeSourceFolder(dir / "twice");
    // Same key as ButtonImage.png when case is ignored, but with another extension.
    writeFile(dir / "twice" / "buttonimage.bmp", tinyBmp());
    CommandResult r = cli({"theme", "pack", (dir / "twice").string(), out.string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("names the same image as"), std::string::npos) << r.err;

    r = cli({"theme", "pack", (dir / "nowhere").string(), out.string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find((dir / "nowhere").string()), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));

    // Dump: files that are no theme file, and a folder that is not empty.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Bytes whose header the reader refuses, with the size it reports in the message.
    writeFile(dir / "header25",
              "VarnelTheme\0\x19\0\0\0\1\0\0\0\x18\0\0\0"s + std::string(77, '\0'));
    // A valid theme, so the only fault in the last case is the non-empty folder.
    varnel::theme::writeThemeFile(dir / "good.vtheme", ThemeData{.integers = {{"AInt", 1}}});
    fs::create_directories(dir / "full");
    writeFile(dir / "full" / "mine.txt", "keep me");
    const struct {
        fs::path file;
        fs::path folder;
        std::string told;
    } dumpCases[] = {
        {dir / "missing", dir / "d1", (dir / "missing").string() + ": No such file or directory"},
        {dir / "pipe", dir / "d2", (dir / "pipe").string() + ": not a regular file"},
        {dir / "header25", dir / "d3",
         (dir / "header25").string() + ": not a theme file: header size 25"},
        {dir / "good.vtheme", dir / "full", (dir / "full").string() + ": not empty"},
    };
    for (const auto& c : dumpCases) {
        SCOPED_TRACE(c.file.string());
        r = cli({"theme", "dump", c.file.string(), c.folder.string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("varnel-cli: " + c.told), std::string::npos) << r.err;
    }
    // A failed open makes no output folder, and a refused folder keeps exactly its one file.
    EXPECT_FALSE(fs::exists(dir / "d1"));
    EXPECT_EQ(readFile(dir / "full" / "mine.txt"), "keep me");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "full"), fs::directory_iterator()), 1);
}

// Files that could never fit in a theme are refused by their sizes, unread:
// reading them first once took gigabytes and ended in an abort.
TEST(CliTheme, PackRefusesFilesTooLargeTogetherBeforeReadingThem) {
    TempDir dir;
    fs::create_directories(dir / "big");
    for (const char* name : {"A.bin", "B.bin", "C.bin"}) {
        writeFile(dir / "big" / name, "x");
        // Each file is 60 MiB but sparse. Together they make 180 MiB, over the 64 MiB limit, while
        // using almost no disk.
        fs::resize_file(dir / "big" / name, 60u << 20);  // sparse: no room on the disk
    }
    const CommandResult r =
        cli({"theme", "pack", (dir / "big").string(), (dir / "big.vtheme").string()});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("varnel-cli: " + (dir / "big").string() + ": its files take "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("more than a theme file may hold (64 MiB)"), std::string::npos) << r.err;
    // 60 * 1024 KB is 60 MiB, the size of one file. Staying below it shows no file was read whole.
    EXPECT_LT(r.peakMemoryKb, 60 * 1024) << "a file was read";
    EXPECT_FALSE(fs::exists(dir / "big.vtheme"));
}

// A theme of countless empty images would make a file for each: refused
// before the folder is made.
TEST(CliTheme, DumpRefusesMoreFilesThanAFolderTakes) {
    TempDir dir;
    ThemeData many;
    // Exactly maxThemeFolderFiles empty images, which the message gives as 10000, one more than
    // the 9999 a folder may take.
    for (std::size_t i = 0; i < varnel::theme::maxThemeFolderFiles; ++i) {
        many.images.emplace("I" + std::to_string(i), std::vector<std::uint8_t>{});
    }
    varnel::theme::writeThemeFile(dir / "many.vtheme", many);
    const CommandResult r =
        cli({"theme", "dump", (dir / "many.vtheme").string(), (dir / "out").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("varnel-cli: " + (dir / "out").string() +
                         ": the theme has 10000 images; a theme folder holds at most 9999"),
              std::string::npos)
        << r.err;
    // The count is checked before the folder is created.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// Someone else who may write into the output folder puts a link there while
// the dump runs: the dump refuses that name and never writes through it.
TEST(CliTheme, DumpNeverWritesThroughALinkPutInItsFolder) {
    TempDir dir;
    ThemeData theme;
    // Names "A00000" to "A09989" sort before "Z", so Z.bin comes after 9990 other files. That
    // gives the test time to stop the dump.
    for (int i = 0; i < 9990; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "A%05d", i);
        theme.images.emplace(name, std::vector<std::uint8_t>{1});
    }
    theme.images.emplace("Z", std::vector<std::uint8_t>{2});  // written last of the images
    varnel::theme::writeThemeFile(dir / "many.vtheme", theme);
    writeFile(dir / "victim", "keep me");
    ::chmod((dir / "victim").c_str(), 0600);

    // The link must be put while the dump runs: it is stopped at its first
    // file. Should it have written past "Z.bin" by then, it is run again.
    bool planted = false;
    for (int attempt = 0; attempt < 3 && !planted; ++attempt) {
        const fs::path out = dir / ("out" + std::to_string(attempt));
        fs::create_directory(out);
        // Permissions are opened on the folder so the link can be put into it from outside the
        // dump.
        fs::permissions(out, fs::perms::all);
        // IN_CREATE wakes the test at the first file the dump creates.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
        varnel::test::CliChild child(
            dir, {"theme", "dump", (dir / "many.vtheme").string(), out.string()},
            "dump" + std::to_string(attempt));
        pollfd ready{watch, POLLIN, 0};
        // Waits up to 60 seconds. The child may write further files between the wake-up and
        // SIGSTOP, hence the check below.
        const bool started = ::poll(&ready, 1, 60000) == 1;
        ::kill(child.pid(), SIGSTOP);
        ::close(watch);
        ASSERT_TRUE(started) << "the dump made no file";
        // symlink_status counts Z.bin as present whether it is a file or a link. In that case the
        // attempt is given up and rerun in a fresh folder.
        planted = !fs::exists(fs::symlink_status(out / "Z.bin"));
        if (planted) {
            fs::create_symlink(dir / "victim", out / "Z.bin");
        }
        ::kill(child.pid(), SIGCONT);
        const int status = child.wait();
        if (planted) {
            // The dump must refuse the existing name, reporting "File exists", rather than open
            // it.
            EXPECT_EQ(status, 1) << child.err();
            EXPECT_NE(child.err().find((out / "Z.bin").string() +
                                       ": cannot create the file: File exists"),
                      std::string::npos)
                << child.err();
        }
    }
    ASSERT_TRUE(planted) << "the dump was never caught before its last image";
    EXPECT_EQ(readFile(dir / "victim"), "keep me");
    struct stat victim {};
    ASSERT_EQ(::stat((dir / "victim").c_str(), &victim), 0);
    // The mode is checked as well as the content, since a chmod through the link would change only
    // the mode.
    EXPECT_EQ(victim.st_mode & 07777, 0600u);
}
