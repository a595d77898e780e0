#include <gtest/gtest.h>

#include "ConvertFixture.h"
#include "base/Error.h"
#include "settings/FileSettingsStore.h"
#include "settings/SettingsKeys.h"

namespace fs = std::filesystem;
using namespace varnel;
using varnel::test::ConvertFixture;
using varnel::test::readFile;
using varnel::test::TempDir;
using varnel::test::writeFile;

namespace {

void setFades(BatchConverter& converter) {
    FadeSettings& fades = converter.fades();
    fades.fadeIn = true;
    fades.fadeOut = true;
    fades.fadeInSeconds = 3;
    fades.fadeOutSeconds = 9;
}

}  // namespace

// The fade settings go to the file in one rewrite, so a close either keeps all
// four or none of them.
TEST(SessionClose, StoresTheFadeSettingsInOneRewrite) {
    auto store = std::make_unique<MemorySettingsStore>();
    MemorySettingsStore* settings = store.get();
    ConvertFixture f(std::move(store));
    setFades(f.converter());
    const int before = settings->rewrites();
    f.session->shutDown();
    EXPECT_EQ(settings->rewrites(), before + 1);
    EXPECT_TRUE(settings->read(keys::kFadeIn));
    EXPECT_TRUE(settings->read(keys::kFadeOut));
    EXPECT_EQ(settings->read(keys::kFadeInTime), 3);
    EXPECT_EQ(settings->read(keys::kFadeOutTime), 9);
}

// A settings file just under the size the reader takes: the close may not
// push it over, where every later start would refuse it.
TEST(SessionClose, NeverLeavesASettingsFileTheReaderRefuses) {
    TempDir dir;
    const fs::path file = dir / "Varnel.ini";
    const std::string big = "; " + std::string((1 << 20) - 40, 'x') + "\n[Main]\nPath=/music\n";
    ASSERT_LE(big.size(), std::size_t{1} << 20);
    writeFile(file, big);
    ConvertFixture f(std::make_unique<FileSettingsStore>(file));
    setFades(f.converter());
    try {
        f.session->shutDown();
        ADD_FAILURE() << "the close stored settings past the size a settings file may have";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + file.string() +
                                             ": it would grow past 1024 KiB, the most a "
                                             "settings file may hold");
    }
    EXPECT_EQ(readFile(file), big);
    EXPECT_EQ(FileSettingsStore(file).read(keys::kMainPath), "/music");
}
