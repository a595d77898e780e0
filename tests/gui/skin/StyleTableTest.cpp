/*
 * Checks the built-in style tables and the helpers around them: typed lookups of the numbered
 * elements, element keys and kinds, image names, loading whole images and single frames at normal
 * and double scale, choosing the style from an optional theme file, picking up a form's style and
 * converting packed colours. Elements are numbered 1 to kElementCount, and each has one kind that
 * decides which lookup returns a real value.
 */
#include "skin/SkinColor.h"
#include "skin/SkinLook.h"
#include "skin/ThemeElements.h"
#include "skin/TkalComboBox.h"
#include "skin/TkalEdit.h"
#include "skin/TkalFileTheme.h"
#include "skin/TkalForm.h"

#include <gtest/gtest.h>

using namespace varnel::skin;

namespace {

// Short names keep the case tables on one line each.
constexpr auto Mac = TkalUIStyle::MacOS;
constexpr auto XP = TkalUIStyle::WinXP;
constexpr auto Deep = TkalUIStyle::DeepBlue;
constexpr auto Protein = TkalUIStyle::Protein;
constexpr auto Glass = TkalUIStyle::BlueGlass;
constexpr auto FromFile = TkalUIStyle::FromThemeFile;

TEST(StyleTable, LookupsFollowTheElementKinds) {
    struct Case {
        TkalUIStyle style;
        int element;
        int color;
        int integer;
        bool boolean;
    };
    // An element answers only the lookup for its own kind; the others give 0 as colour, -1 as
    // integer and false as boolean.
    const Case cases[] = {
        // colour elements: the value as a colour, -1 as integer
        {XP, 25, 0x686868, -1, false},
        {XP, 15, 0xDEEBEF, -1, false},
        {XP, 16, 0xC82C00, -1, false},
        {Glass, 18, 0xEC5E5E, -1, false},
        {Protein, 15, 0xFBFBFB, -1, false},
        // integer elements: 0 as colour
        {Mac, 8, 0, -2, false},
        {XP, 13, 0, 150, false},
        {XP, 17, 0, 3, false},
        {Glass, 14, 0, 11, false},
        {Deep, 9, 0, 2, false},
        // booleans
        {Mac, 2, 0, -1, true},
        {Protein, 6, 0, -1, true},
        {XP, 6, 0, -1, false},
        // images read as nothing of the three
        {Deep, 5, 0, -1, false},
        // no built-in style: every element is the integer -1
        {FromFile, 25, 0, -1, false},
        {FromFile, 8, 0, -1, false},
        {static_cast<TkalUIStyle>(6), 8, 0, -1, false},
        {static_cast<TkalUIStyle>(0x80 | 2), 25, 0x686868, -1, false},  // low seven bits count
        // elements outside 1..42
        {XP, 0, 0, -1, false},
        {XP, 43, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("style %1 element %2")
                         .arg(static_cast<int>(c.style))
                         .arg(c.element)
                         .toStdString());
        EXPECT_EQ(GetThemeColor(c.style, c.element), c.color);
        EXPECT_EQ(GetThemeInt(c.style, c.element), c.integer);
        EXPECT_EQ(GetThemeBool(c.style, c.element), c.boolean);
    }
    // The same colours as plain decimal integers, to show the lookup returns the packed value
    // unchanged.
    EXPECT_EQ(GetThemeColor(XP, 25), 6842472);
    EXPECT_EQ(GetThemeColor(XP, 15), 14609391);
}

TEST(StyleTable, KeysKindsAndImageNames) {
    EXPECT_EQ(elementKey(1), "ButtonImage");
    EXPECT_EQ(elementKey(16), "FormBorderColor");
    EXPECT_EQ(elementKey(42), "SideChannelBarImage");
    EXPECT_TRUE(elementKey(43).isEmpty());
    // The key's suffix names the kind, for every element.
    for (int e = 1; e <= kElementCount; ++e) {
        const QString key = elementKey(e);
        const char* suffix = "";
        switch (elementKind(e)) {
            case ElementKind::Integer:
                suffix = "Int";
                break;
            case ElementKind::Color:
                suffix = "Color";
                break;
            case ElementKind::Image:
                suffix = "Image";
                break;
            case ElementKind::Boolean:
                suffix = "Bool";
                break;
        }
        EXPECT_TRUE(key.endsWith(suffix)) << key.toStdString();
    }
    // Three styles share one scroll-button picture for element 38, while the Mac style has its
    // own.
    EXPECT_EQ(themeImageName(Deep, 38), "MORE_SCROLLBUTTON");
    EXPECT_EQ(themeImageName(Protein, 38), "MORE_SCROLLBUTTON");
    EXPECT_EQ(themeImageName(Glass, 38), "MORE_SCROLLBUTTON");
    EXPECT_EQ(themeImageName(Mac, 38), "MACOS_SCROLLBUTTON");
    EXPECT_EQ(themeImageName(XP, 5), "WINXP_TITLEBTN");
    EXPECT_EQ(themeImageName(Glass, 41), "BLUEGLASS_SIDECHENNEL_HANDLE");
    // Elements that are not images, and any element of the file style, have no picture name.
    EXPECT_TRUE(themeImageName(XP, 15).isEmpty());
    EXPECT_TRUE(themeImageName(FromFile, 5).isEmpty());
}

TEST(StyleTable, EveryImageElementOfEveryStyleLoads) {
    for (TkalUIStyle style : kBuiltInStyles) {
        for (int e = 1; e <= kElementCount; ++e) {
            if (elementKind(e) != ElementKind::Image) {
                continue;
            }
            QImage image;
            LoadThemeImage(style, e, &image);
            EXPECT_FALSE(image.isNull()) << themeImageName(style, e).toStdString();
            QImage sharp;
            LoadThemeImage(style, e, &sharp, 2);
            // At scale 2 the pixel size doubles while the logical size stays that of the normal
            // picture.
            EXPECT_EQ(sharp.size(), image.size() * 2) << themeImageName(style, e).toStdString();
            EXPECT_EQ(logicalSize(sharp), image.size());
        }
    }
}

TEST(StyleTable, LoadersLeaveTheBitmapAloneWhenThereIsNoImage) {
    QImage marker(3, 3, QImage::Format_RGB32);
    marker.fill(Qt::red);
    QImage bitmap = marker;
    // A colour element and the file style have no image, so the bitmap keeps its old contents
    // instead of being cleared.
    LoadThemeImage(XP, 15, &bitmap);  // a colour
    EXPECT_EQ(bitmap, marker);
    LoadThemeImage(FromFile, 5, &bitmap);
    EXPECT_EQ(bitmap, marker);
    LoadThemeFrame(FromFile, 5, &bitmap, 1, 18);
    EXPECT_EQ(bitmap, marker);
    // A null bitmap pointer is accepted and ignored.
    LoadThemeImage(XP, 5, nullptr);  // no bitmap: nothing happens
}

TEST(StyleTable, TitleStripsAndPicturesHaveTheirSizes) {
    struct Case {
        TkalUIStyle style;
        QSize strip;
        int titleHeight;
    };
    // Each strip is 18 square frames of its height: 378 / 18 = 21, 306 / 18 = 17, 342 / 18 = 19.
    const Case cases[] = {{Mac, {306, 17}, 23},
                          {XP, {378, 21}, 29},
                          {Deep, {342, 19}, 32},
                          {Protein, {342, 19}, 23},
                          {Glass, {342, 19}, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(styleName(c.style).toStdString());
        QImage strip;
        LoadThemeImage(c.style, 5, &strip);
        EXPECT_EQ(strip.size(), c.strip);
        for (int e : {10, 11, 12}) {
            QImage picture;
            LoadThemeImage(c.style, e, &picture);
            EXPECT_EQ(picture.height(), c.titleHeight);
        }
    }
}

TEST(StyleTable, FrameExtraction) {
    // Frame 18 of 18 of a 378-pixel strip is its last 21 pixels.
    EXPECT_EQ(frameRect(378, 21, 18, 18), QRect(357, 0, 21, 21));
    EXPECT_EQ(frameRect(378, 21, 1, 18), QRect(0, 0, 21, 21));
    // Frame width is width / count with integer division, 100 / 3 = 33, and frame 2 starts at 33 *
    // (2 - 1); frame numbers count from 1.
    EXPECT_EQ(frameRect(100, 5, 2, 3), QRect(33, 0, 33, 5));  // integer division

    QImage strip;
    LoadThemeImage(XP, 5, &strip);
    QImage last;
    LoadThemeFrame(XP, 5, &last, 18, 18);
    EXPECT_EQ(last.size(), QSize(21, 21));
    EXPECT_EQ(last, strip.copy(357, 0, 21, 21));

    QImage whole;
    // A count of 0 returns the whole strip, whatever frame number is asked for.
    LoadThemeFrame(XP, 5, &whole, 3, 0);  // count 0: the whole image
    EXPECT_EQ(whole, strip);

    QImage sharp;
    LoadThemeFrame(XP, 5, &sharp, 18, 18, 2);
    EXPECT_EQ(sharp.size(), QSize(42, 42));
    EXPECT_EQ(logicalSize(sharp), QSize(21, 21));
}

TEST(StyleTable, ResolveStyle) {
    TkalFileTheme unloaded;
    // With no theme, or with a theme that has not loaded, the file style falls back to DeepBlue
    // and the theme file is not used; built-in styles pass through unchanged.
    EXPECT_EQ(ResolveStyle(nullptr, XP).style, XP);
    EXPECT_FALSE(ResolveStyle(nullptr, XP).useThemeFile);
    EXPECT_EQ(ResolveStyle(nullptr, FromFile).style, Deep);
    EXPECT_FALSE(ResolveStyle(&unloaded, FromFile).useThemeFile);
    EXPECT_EQ(ResolveStyle(&unloaded, FromFile).style, Deep);
    EXPECT_EQ(ResolveStyle(&unloaded, Glass).style, Glass);
}

TEST(StyleTable, NewWidgetsStartWithTheStyleOfTheirFormsFrame) {
    QWidget form;
    auto* frame = new TkalForm(&form);
    // The style is set before the combo and edit are made, so this checks that they copy it when
    // they are constructed.
    frame->setUIStyle(Protein);
    auto* combo = new TkalComboBox(&form);
    auto* edit = new TkalEdit(&form);
    EXPECT_EQ(OwnerFormStyle(&form), Protein);
    EXPECT_EQ(combo->uiStyle(), Protein);
    EXPECT_EQ(edit->uiStyle(), Protein);

    QWidget plain;
    EXPECT_EQ(OwnerFormStyle(&plain), Deep);
    // Asked about the frame itself, the lookup finds no frame inside it and gives the DeepBlue
    // default, just as for a plain widget or null.
    EXPECT_EQ(OwnerFormStyle(frame), Deep);  // not a form
    EXPECT_EQ(OwnerFormStyle(nullptr), Deep);
}

TEST(StyleTable, ColoursAreBlueGreenRed) {
    // Packed colours hold blue in the high byte and red in the low byte, so 0xC82C00 is red 0x00,
    // green 0x2C, blue 0xC8.
    EXPECT_EQ(toQColor(0xC82C00), QColor(0x00, 0x2C, 0xC8));
    EXPECT_EQ(fromQColor(QColor(0x00, 0x2C, 0xC8)), 0xC82C00);
}

}  // namespace
