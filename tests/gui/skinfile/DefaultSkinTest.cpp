// The skin the build draws: it loads, and it has what the main window needs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>
#include <set>

#include "skinfile/TSkin.h"
#include "skinfile/model/SkinArchive.h"

using namespace varnel;
using gui::SkinRect;

namespace {

// The skin is read from the build tree, so this test needs the build to have produced that file
// first.
const std::string kSkin = VARNEL_BINARY_DIR "/share/varnel/mp3enc.dll";

struct Expected {
    const char* name;
    skinfile::ObjectKind kind;
};

// A name the form lacks gives the rectangle -1, -1, -1, -1, so the comparisons below fail on it
// rather than crash on a null object.
SkinRect rectOf(gui::SkinForm* form, const char* name) {
    gui::SkinObject* object = form->FindObject(name);
    return object ? object->GetRect() : SkinRect{-1, -1, -1, -1};
}

}  // namespace

TEST(DefaultSkin, HasEveryObjectTheMainWindowNeeds) {
    // Reads the package directly, without a window, to check the description and the picture
    // table.
    const skinfile::SkinPackage package = skinfile::readSkinPackageFile(kSkin);
    const skinfile::SkinFormDesc* form = package.desc.find("Varnel");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->width, 522);
    EXPECT_EQ(form->height, 419);

    using K = skinfile::ObjectKind;
    const std::vector<Expected> expected = {
        {"file", K::Button},      {"Action", K::Button},
        {"Settings", K::Button},  {"Help", K::Button},
        {"b_Add", K::Button},     {"b_Remove", K::Button},
        {"b_Clear", K::Button},   {"b_id3", K::Button},
        {"b_Convert", K::Button}, {"b_Stop", K::Button},
        {"b_dir", K::Button},     {"b_Open", K::Button},
        {"Helpp", K::Button},     {"pb", K::Progress},
        {"pbpos", K::Value},      {"lv", K::Slot},
        {"scmb", K::Slot},        {"ed_dir", K::Slot},
        {"title", K::Title},      {"minimize", K::Minimize},
        {"close", K::Close},      {"b_AddFolder", K::Button},
    };
    for (const Expected& e : expected) {
        const skinfile::SkinObjectDesc* object = form->find(e.name);
        ASSERT_NE(object, nullptr) << e.name;
        EXPECT_EQ(object->kind, e.kind) << e.name;
        // Buttons and the minimize and close boxes are all clicked, so each needs a tooltip, an
        // accessible name and its own pictures.
        if (e.kind == K::Button || e.kind == K::Minimize || e.kind == K::Close) {
            EXPECT_FALSE(object->tooltip.empty()) << e.name;
            EXPECT_FALSE(object->accessibleName.empty()) << e.name;
            // Every look is its own picture, and each has a double for sharp
            // drawing on high-density screens.
            std::set<std::string> looks;
            for (const skinfile::ImageRef& ref : object->images) {
                ASSERT_FALSE(ref.empty()) << e.name;
                looks.insert(ref.name);
                // The double is looked up by the name doubleResolutionName derives from each
                // picture, so every state has sharp art at 2x.
                EXPECT_TRUE(package.images.count(skinfile::doubleResolutionName(ref.name)))
                    << ref.name;
            }
            // Four distinct names; together with the next lines, the first picture must also
            // differ in content from the second and third.
            EXPECT_EQ(looks.size(), 4u) << e.name;
            const auto& normal = package.images.at(object->images[0].name);
            EXPECT_NE(normal, package.images.at(object->images[1].name)) << e.name;
            EXPECT_NE(normal, package.images.at(object->images[2].name)) << e.name;
        }
    }
    // The face picture itself is not checked here, only that its 2x double is packed.
    EXPECT_TRUE(package.images.count("face@2x.png"));
}

// The skin is loaded, applied to the window, and then the named form is applied; only then does
// GetFormObject return the laid-out form.
TEST(DefaultSkin, PlacesListBarAndMenusWhereTheMainWindowExpects) {
    QWidget window;
    gui::TSkin skin(&window);
    skin.LoadSkin(QString::fromStdString(kSkin));
    skin.ApplySkin(&window);
    skin.ApplySkinForm(&window, "Varnel");
    gui::SkinForm* form = skin.GetFormObject(&window);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window.size(), QSize(522, 419));

    // SkinRect holds left, top, right and bottom, so the list spans 444 by 201 pixels.
    EXPECT_EQ(rectOf(form, "lv"), (SkinRect{14, 100, 458, 301}));
    const SkinRect bar = rectOf(form, "pb");
    EXPECT_EQ(bar.right - bar.left, 437);

    // The menus pop up at x 12, 52 and 232, y 66: right under their buttons.
    const std::pair<const char*, int> menus[] = {{"file", 12}, {"Action", 52}, {"Help", 232}};
    for (const auto& [name, x] : menus) {
        const SkinRect r = rectOf(form, name);
        EXPECT_EQ(r.left, x) << name;
        // With the bottom between 60 and 66, the menu opening at y 66 meets or sits just below its
        // button.
        EXPECT_GE(r.bottom, 60) << name;
        EXPECT_LE(r.bottom, 66) << name;
    }
    // Settings sits in the same row, between Action and Help.
    const SkinRect settings = rectOf(form, "Settings");
    EXPECT_GE(settings.left, rectOf(form, "Action").right);
    // 232 is the left edge of Help, so Settings ends before it.
    EXPECT_LE(settings.right, 232);

    // No button overlaps a slot or another button.
    std::vector<std::pair<QString, QRect>> rects;
    for (const auto& object : form->objects()) {
        const SkinRect r = object->GetRect();
        // Only objects that became buttons, found as children by their object names, and the three
        // named slots take part in the overlap check.
        auto* button = skin.findChild<QAbstractButton*>(object->GetName());
        const bool slot = object->GetName() == "lv" || object->GetName() == "scmb" ||
                          object->GetName() == "ed_dir";
        if (button || slot) {
            // Right minus left becomes the width, so rectangles that only touch are not overlaps:
            // a right edge of 52 and a left edge of 52 give columns ending at 51 and starting at
            // 52.
            rects.emplace_back(object->GetName(),
                               QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
        }
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Starting j at i + 1 checks each pair once.
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            EXPECT_FALSE(rects[i].second.intersects(rects[j].second))
                << rects[i].first.toStdString() << " and " << rects[j].first.toStdString();
        }
    }

    auto* add = skin.findChild<QAbstractButton*>("b_Add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->toolTip(), "Add files");
    // Screen readers must hear the same words the tooltip shows.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(add)->text(QAccessible::Name), "Add files");
}
