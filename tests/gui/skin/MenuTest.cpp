/*
 * Checks the skinned popup menu: how items are measured, which theme colours the side bar,
 * background, separator, selection, disabled text and tick get, that the Mac style draws its bar
 * bitmap, that submenus share the menu's style, and which font is used. Most tests build a Popup,
 * which fills a menu with one item of each sort and shows it, then read item geometry and sample
 * pixels of a grab.
 */
#include "SkinTestSupport.h"

#include "skin/SkinLook.h"
#include "skin/TkalMenus.h"

using namespace varnel::skin;
using namespace varnel::skin::test;

namespace {

// The fixture's constructor shows the menu and waits for it to be exposed, so geometry and grabs
// are valid as soon as it returns; callers hide it when done.
struct Popup {
    TkalPopupMenu menu;
    QAction* open;
    QAction* separator;
    QAction* gone;
    QAction* tick;
    explicit Popup(TkalUIStyle style) {
        menu.setUIStyle(style);
        open = menu.addAction("&Open");
        open->setShortcut(QKeySequence("Ctrl+O"));
        separator = menu.addSeparator();
        gone = menu.addAction("Gone away");
        gone->setEnabled(false);
        tick = menu.addAction("Ticked");
        tick->setCheckable(true);
        tick->setChecked(true);
        menu.popup(QPoint(100, 100));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
    }
    QImage image() { return grabImage(&menu); }
};

TEST(Menu, ItemsAreMeasuredFromTheirCaptions) {
    MenuLook look;
    look.sideBarWidth = 26;
    look.itemHeight = 21;
    look.separatorHeight = 5;
    // Width is caption + shortcut + side bar + 40, so 50 + 30 + 26 + 40 = 146; a separator gets
    // the fixed 26 + 40 = 66 and the separator height.
    EXPECT_EQ(measureMenuItem(look, false, 50, 30), QSize(146, 21));
    EXPECT_EQ(measureMenuItem(look, true, 0, 0), QSize(66, 5));

    for (TkalUIStyle style : kBuiltInStyles) {
        SCOPED_TRACE(styleName(style).toStdString());
        Popup p(style);
        const bool mac = style == TkalUIStyle::MacOS;
        // The Mac style is the only one with other item and separator heights.
        EXPECT_EQ(p.menu.actionGeometry(p.open).height(), mac ? 20 : 21);
        EXPECT_EQ(p.menu.actionGeometry(p.separator).height(), mac ? 12 : 5);
        const QFontMetrics metrics(p.menu.look().font);
        const int openWidth =
            metrics.horizontalAdvance("Open") +
            metrics.horizontalAdvance(p.open->shortcut().toString(QKeySequence::NativeText)) + 26 +
            40;
        // Only a lower bound is checked, since the menu may be wider than its widest item.
        EXPECT_GE(p.menu.actionGeometry(p.open).width(), openWidth);
        p.menu.hide();
    }
}

TEST(Menu, ColoursOfSideBarBackgroundSeparatorAndSelection) {
    const TkalUIStyle style = TkalUIStyle::WinXP;
    Popup p(style);
    QImage image = p.image();
    const QRect open = p.menu.actionGeometry(p.open);
    const QRect sep = p.menu.actionGeometry(p.separator);
    EXPECT_EQ(pixel(image, open.left() + 5, open.top() + 2), bgr(GetThemeColor(style, 23)));
    EXPECT_EQ(pixel(image, open.right() - 3, open.top() + 2), bgr(GetThemeColor(style, 21)));
    // The separator line lies two rows into its item and one side-bar width plus 10 in; the row
    // above it is still background.
    EXPECT_EQ(pixel(image, sep.left() + 26 + 10, sep.top() + 2), bgr(0x848284));
    EXPECT_EQ(pixel(image, sep.left() + 26 + 10, sep.top() + 1), bgr(GetThemeColor(style, 21)));

    p.menu.setActiveAction(p.open);
    image = p.image();
    // Once selected, the item's left edge takes one theme colour and its side bar another.
    EXPECT_EQ(pixel(image, open.left(), open.center().y()), bgr(GetThemeColor(style, 18)));
    EXPECT_EQ(pixel(image, open.left() + 5, open.top() + 2), bgr(GetThemeColor(style, 19)));

    // A disabled caption is grey; a ticked item shows the tick on the side bar.
    const QRect gone = p.menu.actionGeometry(p.gone);
    int darkest = 255;
    for (int y = gone.top(); y <= gone.bottom(); ++y) {
        // Sampling starts 30 in, past the 26-pixel side bar, so only the caption's pixels can set
        // the darkest grey.
        for (int x = gone.left() + 30; x < gone.left() + 80; ++x) {
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
    }
    EXPECT_NEAR(darkest, 0x80, 8);
    const QRect tick = p.menu.actionGeometry(p.tick);
    const QImage tickArea = image.copy(tick.left() + 4, tick.top() + 3, 16, 16);
    bool differs = false;
    for (int y = 0; y < 16 && !differs; ++y) {
        for (int x = 0; x < 16 && !differs; ++x) {
            // Any pixel unlike the plain side-bar colour shows that something, the tick, was drawn
            // there.
            differs = tickArea.pixelColor(x, y) != bgr(GetThemeColor(style, 23));
        }
    }
    EXPECT_TRUE(differs);
}

TEST(Menu, MacStyleDrawsItsBitmaps) {
    Popup p(TkalUIStyle::MacOS);
    const QImage image = p.image();
    const QRect open = p.menu.actionGeometry(p.open);
    const QImage bar = namedPicture("MACOS_MENU_BAR", 1);
    // The bar bitmap stretched sideways: its colour at that row.
    EXPECT_EQ(pixel(image, open.right() - 3, open.top() + 1), bar.pixelColor(0, 1));
}

TEST(Menu, SubmenusAreDrawnAlike) {
    TkalPopupMenu menu;
    menu.setUIStyle(TkalUIStyle::WinXP);
    QMenu* sub = menu.addSkinnedMenu("More");
    sub->addAction("Deeper");
    QMenu* plain = menu.addMenu("Plain");
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Both the skinned and the plain submenu must carry the parent's style.
    EXPECT_EQ(sub->style(), menu.style());
    EXPECT_EQ(plain->style(), menu.style());
    menu.hide();
}

TEST(Menu, DefaultFontUnlessTheSystemFontIsWanted) {
    TkalPopupMenu menu;
    // Without the system font the menu keeps a fixed 8-point font.
    EXPECT_EQ(menu.look().font.pointSize(), 8);
    menu.setUseSystemFont(true);
    EXPECT_EQ(menu.look().font, QApplication::font("QMenu"));
}

}  // namespace
