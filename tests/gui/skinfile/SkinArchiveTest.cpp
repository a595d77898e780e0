// Reading skin files: the zip container, its pictures and their bounds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QWidget>
#include <chrono>
#include <future>

#include "TestSkin.h"
#include "TestSupport.h"
#include "skinfile/SkinPictures.h"
#include "skinfile/TSkin.h"
#include "skinfile/model/SkinArchive.h"

using namespace varnel;
using varnel::gui::SkinError;

namespace {

std::string loadError(const std::string& file) {
    gui::TSkin skin;
    try {
        skin.LoadSkin(QString::fromStdString(file));
    } catch (const SkinError& e) {
        return e.what();
    }
    return "(no error)";
}

// A PNG whose header claims another size, with the header's checksum made
// to match; its pixels stay as they were.
skinfile::Bytes withHeaderSize(skinfile::Bytes png, std::uint32_t width, std::uint32_t height) {
    const auto putBigEndian = [&png](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            png[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        }
    };
    putBigEndian(16, width);
    putBigEndian(20, height);
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 12; i < 29; ++i) {  // the chunk's type and data
        crc ^= png[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
        }
    }
    putBigEndian(29, ~crc);
    return png;
}

// Sets the unpacked size that both the local header and the central
// directory state for `entry`, so that the two still agree.
std::string withStatedSize(std::string zip, const std::string& entry, std::uint32_t size) {
    const auto put = [&zip](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            zip[at + i] = static_cast<char>(value >> (8 * i));
        }
    };
    int patched = 0;
    for (std::size_t at = zip.find("PK"); at != std::string::npos; at = zip.find("PK", at + 1)) {
        const std::string_view kind(zip.data() + at + 2, 2);
        const std::size_t nameAt = kind == "\3\4" ? 30 : kind == "\1\2" ? 46 : 0;
        if (nameAt != 0 && zip.compare(at + nameAt, entry.size(), entry) == 0) {
            put(at + (kind == "\3\4" ? 22 : 24), size);
            ++patched;
        }
    }
    EXPECT_EQ(patched, 2);
    return zip;
}

}  // namespace

TEST(SkinArchive, ReadsDescriptionAndPicturesWithTheirDoubles) {
    test::TempDir dir;
    const std::string file = test::writeSkin(dir / "a.dll", test::smallSkinEntries());
    test::saveFuzzSeed("fuzz_skin", file);
    const skinfile::SkinPackage package = skinfile::readSkinPackageFile(file);
    EXPECT_EQ(package.desc.forms.size(), 2u);
    EXPECT_EQ(package.images.size(), 7u);  // six pictures and the background's double
    EXPECT_TRUE(package.images.count("back@2x.png"));
}

// Every way a skin file can be unusable gives an error that names the file
// and the cause, and TSkin turns it into a SkinError.
TEST(SkinArchive, UnusableSkinFilesGiveNamedErrors) {
    test::TempDir dir;
    struct Case {
        const char* file;
        std::function<void(std::map<std::string, skinfile::Bytes>&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing-image.dll", [](auto& e) { e.erase("h.png"); },
         ": line 20: image \"h.png\" is not in the skin"},
        {"no-description.dll", [](auto& e) { e.erase("skin.ini"); },
         ": the skin has no description \"skin.ini\""},
        {"bad-description.dll",
         [](auto& e) {
             const std::string t =
                 "varnel-skin 1\n[form F]\nsize = 10 10\n[object o]\nkind = buton\n";
             e["skin.ini"] = skinfile::Bytes(t.begin(), t.end());
         },
         ": line 5: unknown kind \"buton\""},
        {"not-png.dll", [](auto& e) { e["n.png"] = skinfile::Bytes(100, 'x'); },
         ": \"n.png\" is not a PNG picture"},
        {"wrong-double.dll", [](auto& e) { e["back@2x.png"] = test::solidPng(300, 200, Qt::red); },
         ": \"back@2x.png\" must be twice the size of \"back.png\" (400 x 200)"},
        {"wrong-background.dll",
         [](auto& e) {
             e["back.png"] = test::solidPng(20, 10, Qt::red);
             e.erase("back@2x.png");
         },
         ": line 10: background \"back.png\" is 20 x 10 pixels, the form is 200 x 100"},
        {"huge-picture.dll",
         [](auto& e) {
             // A header that promises a picture far too large: refused before decoding.
             skinfile::Bytes png = test::solidPng(40, 20, Qt::red);
             png[16] = 0;
             png[17] = 0;
             png[18] = 0x13;
             png[19] = 0x88;  // width 5000
             e["n.png"] = png;
         },
         ": \"n.png\" is 5000 x 20 pixels (at most 4096 on a side)"},
        {"picture-of-too-many-pixels.dll",
         // 4096 x 4096 fits on a side, but the picture alone would take 64 MiB.
         [](auto& e) { e["n.png"] = withHeaderSize(test::solidPng(40, 20, Qt::red), 4096, 4096); },
         ": \"n.png\" is 4096 x 4096 pixels, larger than a picture may be (16000000 pixels)"},
        {"pictures-of-too-many-pixels.dll",
         [](auto& e) {
             for (const char* name : {"n.png", "h.png", "p.png", "d.png", "bar.png"}) {
                 e[name] = withHeaderSize(test::solidPng(40, 20, Qt::red), 4000, 4000);
             }
         },
         " is 4000 x 4000 pixels; with the pictures before it the skin holds more than 64000000 "
         "pixels"},
        {"huge-entry.dll",
         // Packs to a few kilobytes, would unpack to 17 MiB: refused unread.
         [](auto& e) { e["n.png"] = skinfile::Bytes(17u << 20, 0); },
         ": \"n.png\" is larger than 16777216 bytes"},
        {"many-entries.dll",
         [](auto& e) {
             for (int i = 0; i < 1100; ++i) {
                 e["spare" + std::to_string(i) + ".txt"] = skinfile::Bytes(1, 'x');
             }
         },
         ": the skin holds more than 1024 files"},
        {"damaged-png.dll",
         [](auto& e) {
             skinfile::Bytes png = test::solidPng(40, 20, Qt::red);
             png.resize(40);
             e["n.png"] = png;
         },
         ": \"n.png\" is a damaged PNG picture"},
    };
    for (const Case& c : cases) {
        auto entries = test::smallSkinEntries();
        c.change(entries);
        const std::string file = test::writeSkin(dir / c.file, entries);
        const std::string message = loadError(file);
        EXPECT_EQ(message.rfind(file + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos)
            << c.file << ": " << message << "\nexpected: " << c.message;
    }
}

TEST(SkinArchive, DamagedAndForeignFilesGiveNamedErrors) {
    test::TempDir dir;
    const std::string good = test::writeSkin(dir / "good.dll", test::smallSkinEntries());
    const std::string bytes = test::readFile(good);

    const std::string missing = (dir / "absent.dll").string();
    EXPECT_EQ(loadError(missing), missing + ": No such file or directory");

    test::writeFile(dir / "empty.dll", "");
    EXPECT_EQ(loadError((dir / "empty.dll").string()),
              (dir / "empty.dll").string() + ": the file is empty");

    test::writeFile(dir / "text.dll", "MZ this is a program, not a skin");
    EXPECT_NE(loadError((dir / "text.dll").string()).find("text.dll: not a skin file"),
              std::string::npos);

    // Cut short: the central directory is gone.
    test::writeFile(dir / "short.dll", bytes.substr(0, bytes.size() / 2));
    EXPECT_NE(loadError((dir / "short.dll").string()).find("short.dll: not a skin file"),
              std::string::npos);

    // Every byte flipped in turn across the file must end in a named error or
    // a working skin, never a crash or a silent half-load.
    int failures = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 97) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
        const auto file = dir / "flipped.dll";
        test::writeFile(file, damaged);
        const std::string message = loadError(file.string());
        if (message != "(no error)") {
            ++failures;
            EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
        }
    }
    EXPECT_GT(failures, 0);
}

TEST(SkinArchive, RefusedLoadKeepsTheSkinLoadedBefore) {
    test::TempDir dir;
    const std::string good = test::writeSkin(dir / "good.dll", test::smallSkinEntries());
    QWidget window;
    gui::TSkin skin(&window);
    skin.LoadSkin(QString::fromStdString(good));
    skin.ApplySkinForm(&window, "Main");
    gui::SkinObject* ok = skin.GetFormObject(&window)->FindObject("ok");

    auto entries = test::smallSkinEntries();
    entries.erase("p.png");
    const std::string bad = test::writeSkin(dir / "bad.dll", entries);
    EXPECT_THROW(skin.LoadSkin(QString::fromStdString(bad)), SkinError);
    EXPECT_EQ(skin.fileName().toStdString(), good);
    EXPECT_EQ(skin.GetFormObject(&window)->FindObject("ok"), ok);
    EXPECT_EQ(ok->GetRect(), (gui::SkinRect{10, 30, 50, 50}));

    EXPECT_THROW(skin.ApplySkinForm(&window, "Nowhere"), SkinError);
}

// What is no skin file at all is refused by what it is, at once: a FIFO
// would otherwise hold the window (and the lock of the single copy) for ever.
TEST(SkinArchive, OnlyARegularFileIsRead) {
    test::TempDir dir;
    const std::filesystem::path fifo = dir / "fifo.dll";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.dll");
    const std::filesystem::path large = dir / "large.dll";
    test::writeFile(large, "PK");
    std::filesystem::resize_file(large, skinfile::ArchiveLimits::maxFileBytes + 1);
    const struct {
        std::filesystem::path file;
        std::string cause;
    } cases[] = {
        {fifo, "not a regular file"},
        {dir / "folder.dll", "not a regular file (a folder)"},
        {"/dev/zero", "not a regular file"},
        {large, "too large for a skin file (more than 64 MiB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        auto result = std::async(std::launch::async, [&] { return loadError(c.file.string()); });
        if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Lets a reader stuck in opening the FIFO go, so that the test ends.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "still reading";
        }
        EXPECT_EQ(result.get(), c.file.string() + ": " + c.cause);
    }
}

// An entry that holds more or less than the zip says is named with that cause.
TEST(SkinArchive, AnEntryOfAnotherSizeThanStatedIsNamed) {
    test::TempDir dir;
    const std::string good = test::writeSkin(dir / "good.dll", test::smallSkinEntries());
    const std::string bytes = test::readFile(good);
    const auto ini = test::smallSkinEntries().at("skin.ini");
    const auto real = static_cast<std::uint32_t>(ini.size());
    const struct {
        std::uint32_t stated;
        std::string told;
    } cases[] = {
        {real - 10, "more than its stated size (" + std::to_string(real - 10) + " bytes)"},
        {real + 10, "less than its stated size (" + std::to_string(real + 10) + " bytes)"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path file = dir / ("stated" + std::to_string(c.stated) + ".dll");
        test::writeFile(file, withStatedSize(bytes, "skin.ini", c.stated));
        const std::string message = loadError(file.string());
        EXPECT_EQ(message, file.string() + ": \"skin.ini\" is damaged: it holds " + c.told);
    }
}

// The decoder takes no picture larger than the reader would: the size comes
// from the header, before anything is decoded.
TEST(SkinArchive, PicturesAreMeasuredBeforeTheyAreDecoded) {
    skinfile::SkinPackage package;
    package.images["big.png"] = withHeaderSize(test::solidPng(40, 20, Qt::red), 4096, 4096);
    try {
        gui::SkinPictures::decode(package, "x.dll");
        ADD_FAILURE() << "decoded";
    } catch (const SkinError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "x.dll: \"big.png\" is 4096 x 4096 pixels, larger than a "
                  "picture may be (16000000 pixels)");
    }
    package.images["big.png"] = test::solidPng(40, 20, Qt::red);
    package.images["big.png"].resize(60);  // the header whole, the pixels cut off
    try {
        gui::SkinPictures::decode(package, "x.dll");
        ADD_FAILURE() << "decoded";
    } catch (const SkinError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("x.dll: \"big.png\" is a damaged PNG picture: ", 0),
                  0u)
            << e.what();
    }
}
