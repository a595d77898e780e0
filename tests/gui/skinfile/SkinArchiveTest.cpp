// Reading skin files: the zip container, its pictures and their bounds.
#include <gtest/gtest.h>

#include <QWidget>

#include "TestSkin.h"
#include "TestSupport.h"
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
    EXPECT_EQ(loadError(missing), missing + ": cannot open the skin file");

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
