// The named bitmaps: names, sizes and frame counts the window frame relies on,
// frames that differ where a state should show, stable output, and 2x art that
// is drawn rather than blown up.
#include "skin/art/ArtCatalog.h"
#include "skin/art/SkinArt.h"

#include <QColor>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

using varnel::skin::renderResource;
using varnel::skin::resourceNames;
using varnel::skin::art::drawResource;
using varnel::skin::art::sheetShape;

namespace {

struct Expected {
    QSize frame;
    int frames;
};

// What the widgets measure with: the fixed sizes (title strips, title heights,
// combo buttons, tiles, menu pieces) and the layouts documented with the art.
std::map<QString, Expected> expectedResources() {
    struct StyleSizes {
        const char* prefix;
        int titleHeight;
        int titleEdge;
        int button;
    };
    const StyleSizes styles[] = {{"MACOS", 23, 8, 17},
                                 {"WINXP", 29, 16, 21},
                                 {"DEEPBLUE", 32, 8, 19},
                                 {"PROTEIN", 23, 8, 19},
                                 {"BLUEGLASS", 33, 12, 19}};
    std::map<QString, Expected> all;
    for (const StyleSizes& s : styles) {
        const QString p = QString::fromLatin1(s.prefix);
        all[p + "_BUTTON"] = {{32, 23}, 5};
        all[p + "_CHECKBOX"] = {{13, 13}, 12};
        all[p + "_RADIOBUTTON"] = {{13, 13}, 8};
        all[p + "_TITLEBTN"] = {{s.button, s.button}, 18};
        all[p + "_TITLE_LEFT"] = {{s.titleEdge, s.titleHeight}, 1};
        all[p + "_TITLE_CLIENT"] = {{8, s.titleHeight}, 1};
        all[p + "_TITLE_RIGHT"] = {{s.titleEdge, s.titleHeight}, 1};
        all[p + "_PROGRESSBAR"] = {{24, 16}, 2};
        all[p + "_TRACKBAR_BAR"] = {{24, 6}, 1};
        all[p + "_TRACKBAR_SLIDER"] = {{11, 18}, 4};
        all[p + "_TRACKBAR_SLIDER_V"] = {{18, 11}, 4};
        all[p + "_SCROLLBAR_BUTTON"] = {{16, 16}, 16};
        all[p + "_SCROLLBAR_TRACK"] = {{16, 16}, 6};
        all[p + "_CHECKLIST"] = {{13, 13}, 6};
        all[p + "_TAB"] = {{24, 22}, 4};
        all[p + "_TAB_LINE"] = {{8, 4}, 1};
        all[p + "_SIDECHENNEL_HANDLE"] = {{10, 48}, 3};
        all[p + "_SIDECHENNEL_BAR"] = {{24, 16}, 1};
    }
    all["MACOS_SCROLLBUTTON"] = {{12, 12}, 12};
    all["WINXP_SCROLLBUTTON"] = {{12, 12}, 12};
    all["MORE_SCROLLBUTTON"] = {{12, 12}, 12};
    all["MACOS_COMBOBOX_BUTTON"] = {{16, 17}, 1};
    all["WINXP_COMBOBOX_BUTTON"] = {{16, 18}, 1};
    all["MACOS_FORM_BACKGROUND"] = {{8, 8}, 1};
    all["PROTEIN_FORM_BACKGROUND"] = {{8, 8}, 1};
    all["MACOS_MENU_BAR"] = {{1, 22}, 1};
    all["MACOS_MENU_SELECT"] = {{1, 21}, 1};
    all["MENU_CHECKED"] = {{16, 16}, 1};
    all["MAINICON"] = {{16, 16}, 1};
    return all;
}

QImage frameOf(const QImage& strip, int frames, int index) {
    const int w = strip.width() / frames;
    return strip.copy(w * index, 0, w, strip.height());
}

}  // namespace

TEST(SkinArt, EveryResourceHasItsSizeAndFramesAtBothScales) {
    const auto expected = expectedResources();
    const QStringList names = resourceNames();
    EXPECT_EQ(names.size(), int(expected.size()));
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "a name twice";
    for (const QString& name : names)
        EXPECT_TRUE(expected.count(name)) << name.toStdString() << " is not an expected resource";

    for (const auto& [name, want] : expected) {
        SCOPED_TRACE(name.toStdString());
        const auto shape = sheetShape(name);
        ASSERT_TRUE(shape.has_value());
        EXPECT_EQ(shape->frame, want.frame);
        EXPECT_EQ(shape->frames, want.frames);
        for (int scale : {1, 2}) {
            const QImage image = renderResource(name, scale);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.width(), want.frame.width() * want.frames * scale);
            EXPECT_EQ(image.height(), want.frame.height() * scale);
            EXPECT_DOUBLE_EQ(image.devicePixelRatio(), scale);
            EXPECT_TRUE(image.hasAlphaChannel());
        }
    }
}

TEST(SkinArt, TitleStripsMatchTheSizesTheFrameCutsBy) {
    const std::pair<const char*, QSize> strips[] = {{"WINXP_TITLEBTN", {378, 21}},
                                                    {"MACOS_TITLEBTN", {306, 17}},
                                                    {"DEEPBLUE_TITLEBTN", {342, 19}},
                                                    {"PROTEIN_TITLEBTN", {342, 19}},
                                                    {"BLUEGLASS_TITLEBTN", {342, 19}}};
    for (const auto& [name, size] : strips)
        EXPECT_EQ(renderResource(name).size(), size) << name;
    const std::pair<const char*, int> heights[] = {
        {"MACOS", 23}, {"PROTEIN", 23}, {"WINXP", 29}, {"DEEPBLUE", 32}, {"BLUEGLASS", 33}};
    for (const auto& [prefix, h] : heights)
        for (const char* piece : {"_TITLE_LEFT", "_TITLE_CLIENT", "_TITLE_RIGHT"})
            EXPECT_EQ(renderResource(QString(prefix) + piece).height(), h) << prefix << piece;
}

TEST(SkinArt, UnknownNamesAndScalesGiveNullImages) {
    for (const char* name :
         {"", "DEEPBLUE_SCROLLBUTTON", "MACOS_TITLEBTN ", "macos_titlebtn", "FROMTHEMEFILE_BUTTON"})
        EXPECT_TRUE(renderResource(name).isNull()) << name;
    for (int scale : {-1, 0, 9, 1 << 20})
        EXPECT_TRUE(renderResource("MACOS_SCROLLBAR_BUTTON", scale).isNull()) << scale;
    EXPECT_EQ(renderResource("MAINICON", 8).size(), QSize(128, 128));
}

TEST(SkinArt, StatesOfAStripLookDifferent) {
    for (const QString& name : resourceNames()) {
        const int frames = sheetShape(name)->frames;
        if (frames < 2)
            continue;
        for (int scale : {1, 2}) {
            const QImage strip = renderResource(name, scale);
            for (int a = 0; a < frames; ++a)
                for (int b = a + 1; b < frames; ++b)
                    EXPECT_NE(frameOf(strip, frames, a), frameOf(strip, frames, b))
                        << name.toStdString() << " frames " << a + 1 << " and " << b + 1 << " at "
                        << scale << "x";
        }
    }
}

TEST(SkinArt, FramesAreNeverBlank) {
    for (const QString& name : resourceNames()) {
        const int frames = sheetShape(name)->frames;
        const QImage strip = renderResource(name);
        for (int i = 0; i < frames; ++i) {
            const QImage f = frameOf(strip, frames, i);
            int inked = 0;
            for (int y = 0; y < f.height(); ++y)
                for (int x = 0; x < f.width(); ++x)
                    inked += qAlpha(f.pixel(x, y)) > 0;
            EXPECT_GT(inked, 0) << name.toStdString() << " frame " << i + 1;
        }
    }
}

// Fills memory the allocator will hand out again with a pattern, so that a
// drawing that leaves pixels unset shows them as garbage, not as zeros.
static void dirtyFreedMemory() {
    std::vector<std::vector<unsigned char>> blocks;
    for (std::size_t size = 64; size <= 256 * 1024; size += size / 2 + 64)
        for (int i = 0; i < 8; ++i)
            blocks.emplace_back(size, static_cast<unsigned char>(0xa5 + i));
    // The fills must not be optimised away.
    for (const auto& block : blocks)
        asm volatile("" : : "r"(block.data()) : "memory");
}

TEST(SkinArt, RenderingIsDeterministic) {
    for (const QString& name : resourceNames())
        for (int scale : {1, 2}) {
            const QImage first = drawResource(name, scale);
            dirtyFreedMemory();
            EXPECT_EQ(first, drawResource(name, scale)) << name.toStdString();
        }
}

// Stretching the client picture and setting the edges beside it must not show
// a seam: the client is the same in every column and the edges continue it.
TEST(SkinArt, TitlePicturesJoinWithoutASeam) {
    for (const char* prefix : {"MACOS", "WINXP", "DEEPBLUE", "PROTEIN", "BLUEGLASS"}) {
        for (int scale : {1, 2}) {
            SCOPED_TRACE(std::string(prefix) + " at " + std::to_string(scale) + "x");
            const QImage left = renderResource(QString(prefix) + "_TITLE_LEFT", scale);
            const QImage client = renderResource(QString(prefix) + "_TITLE_CLIENT", scale);
            const QImage right = renderResource(QString(prefix) + "_TITLE_RIGHT", scale);
            const QImage firstColumn = client.copy(0, 0, 1, client.height());
            for (int x = 1; x < client.width(); ++x)
                ASSERT_EQ(client.copy(x, 0, 1, client.height()), firstColumn) << "column " << x;
            EXPECT_EQ(left.copy(left.width() - 1, 0, 1, left.height()), firstColumn);
            EXPECT_EQ(right.copy(0, 0, 1, right.height()), firstColumn);
            // Opaque: a title bar must cover what lies under it.
            for (int y = 0; y < client.height(); ++y)
                EXPECT_EQ(qAlpha(client.pixel(0, y)), 255) << "row " << y;
        }
    }
}

// At 2x the art is drawn again at twice the resolution; a plain enlargement
// would consist only of uniform 2x2 blocks.
TEST(SkinArt, DoubleScaleIsDrawnNotEnlarged) {
    for (const QString& name : resourceNames()) {
        const QImage big = renderResource(name, 2);
        bool detail = false;
        for (int y = 0; y + 1 < big.height() && !detail; y += 2)
            for (int x = 0; x + 1 < big.width() && !detail; x += 2) {
                const QRgb c = big.pixel(x, y);
                detail = big.pixel(x + 1, y) != c || big.pixel(x, y + 1) != c ||
                         big.pixel(x + 1, y + 1) != c;
            }
        EXPECT_TRUE(detail) << name.toStdString();
    }
}

TEST(SkinArt, MenuTickHasNoWhiteSinceMenusTreatWhiteAsClear) {
    const QImage tick = renderResource("MENU_CHECKED").convertToFormat(QImage::Format_ARGB32);
    int dark = 0;
    for (int y = 0; y < tick.height(); ++y)
        for (int x = 0; x < tick.width(); ++x) {
            const QRgb c = tick.pixel(x, y);
            EXPECT_NE(c, qRgb(255, 255, 255)) << x << "," << y;
            dark += qAlpha(c) > 200 && qGray(c) < 80;
        }
    EXPECT_GT(dark, 10);
}

// The WinXP combo box draws no arrow of its own, so its button carries one; the
// MacOS combo box draws its arrow over a plain button.
TEST(SkinArt, ComboButtonsCarryAnArrowOnlyWhereTheComboDrawsNone) {
    auto darkInCentre = [](const char* name) {
        const QImage b = renderResource(name);
        int dark = 0;
        for (int y = 5; y < b.height() - 5; ++y)
            for (int x = 4; x < b.width() - 4; ++x)
                dark += qGray(b.pixel(x, y)) < 128 && qAlpha(b.pixel(x, y)) > 128;
        return dark;
    };
    EXPECT_GT(darkInCentre("WINXP_COMBOBOX_BUTTON"), 5);
    EXPECT_EQ(darkInCentre("MACOS_COMBOBOX_BUTTON"), 0);
}

// Hover and pressed must be seen, not merely differ in a pixel: a share of the
// frame changes clearly from one state to the next.
TEST(SkinArt, TitleButtonStatesAreVisiblyDifferent) {
    auto clearlyChanged = [](const QImage& a, const QImage& b) {
        int changed = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                const int d =
                    std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                changed += d > 32;
            }
        return double(changed) / (a.width() * a.height());
    };
    for (const char* prefix : {"MACOS", "WINXP", "DEEPBLUE", "PROTEIN", "BLUEGLASS"}) {
        const QImage strip =
            renderResource(QString(prefix) + "_TITLEBTN").convertToFormat(QImage::Format_ARGB32);
        for (int group = 0; group < 6; ++group) {
            const QImage normal = frameOf(strip, 18, group * 3);
            const QImage hover = frameOf(strip, 18, group * 3 + 1);
            const QImage pressed = frameOf(strip, 18, group * 3 + 2);
            EXPECT_GT(clearlyChanged(normal, hover), 0.1)
                << prefix << " group " << group + 1 << " hover";
            EXPECT_GT(clearlyChanged(hover, pressed), 0.1)
                << prefix << " group " << group + 1 << " pressed";
        }
    }
}

// Glyphs sit in the middle of their buttons: the ink of every frame balances
// about the frame's vertical centre line. Protein's normal frames are bare
// glyphs, so there the glyph alone is weighed.
TEST(SkinArt, TitleButtonGlyphsAreCentred) {
    for (const char* prefix : {"MACOS", "WINXP", "DEEPBLUE", "PROTEIN", "BLUEGLASS"}) {
        for (int scale : {1, 2}) {
            const QImage strip = renderResource(QString(prefix) + "_TITLEBTN", scale)
                                     .convertToFormat(QImage::Format_ARGB32);
            for (int i = 0; i < 18; ++i) {
                const QImage f = frameOf(strip, 18, i);
                double mass = 0, moment = 0;
                for (int y = 0; y < f.height(); ++y)
                    for (int x = 0; x < f.width(); ++x) {
                        const QRgb c = f.pixel(x, y);
                        // Weigh bright and dark ink alike against the middle grey.
                        const double w = qAlpha(c) / 255.0 * (1 + std::abs(qGray(c) - 128) / 128.0);
                        mass += w;
                        moment += w * (x + 0.5);
                    }
                // A question mark leans a little to its hook; nothing leans more.
                EXPECT_NEAR(moment / mass / scale, f.width() / 2.0 / scale, 0.75)
                    << prefix << " at " << scale << "x, frame " << i + 1;
            }
        }
    }
}
