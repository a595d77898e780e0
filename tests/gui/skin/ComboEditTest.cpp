/*
 * Pixel tests for the skinned combo box and edit control. Each test builds the control on a plain
 * parent, often once per built-in style, grabs it as an image and compares frame, face, button and
 * arrow pixels with the theme's colours passed through bgr. The last tests of each group check
 * that keys, popups and typing still work as in a standard combo box or line edit.
 */
#include "SkinTestSupport.h"

#include "skin/SkinGeometry.h"
#include "skin/SkinLook.h"
#include "skin/TkalComboBox.h"
#include "skin/TkalEdit.h"

#include <QAbstractItemView>

#include <memory>

using namespace varnel::skin;
using namespace varnel::skin::test;

namespace {

// The parent owns the combo as a Qt child, so the unique_ptr frees both. The 140 x 24 size puts
// the frame's far pixels at x 139 and y 23, as the tests below expect.
struct ComboOn {
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();
    TkalComboBox* combo = new TkalComboBox(parent.get());
    explicit ComboOn(TkalUIStyle style) {
        combo->addItems({"MP3", "WAV", "WMA", "OGG", "RM"});
        combo->setGeometry(10, 10, 140, 24);
        combo->setUIStyle(style);
        parent->resize(200, 60);
    }
};

// Bounds are inclusive because QRect's right() and bottom() name the last pixel inside, not one
// past it.
int countColour(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            n += image.pixelColor(x, y) == colour;
        }
    }
    return n;
}

TEST(Combo, FrameButtonAndArrowPerStyle) {
    const QColor arrow(255, 0, 255);
    for (TkalUIStyle style : kBuiltInStyles) {
        SCOPED_TRACE(styleName(style).toStdString());
        ComboOn c(style);
        c.combo->setArrowColor(arrow);
        showAndWait(c.parent.get());
        const QImage image = grabImage(c.combo);
        const QColor border = bgr(GetThemeColor(style, element::ControlBorderColor));
        EXPECT_EQ(c.combo->borderColor(), border);
        // Pixels 0 and 139 across and 0 and 23 down are the outer frame. Pixel (1, 12) is already
        // the face.
        EXPECT_EQ(pixel(image, 0, 12), border);
        EXPECT_EQ(pixel(image, 139, 12), border);
        EXPECT_EQ(pixel(image, 60, 0), border);
        EXPECT_EQ(pixel(image, 60, 23), border);
        EXPECT_EQ(pixel(image, 1, 12), c.combo->faceColor());

        const QRect button = c.combo->buttonRect();
        // The frame runs on, unbroken, around the button.
        EXPECT_EQ(pixel(image, button.center().x(), 0), border);
        EXPECT_EQ(pixel(image, button.center().x(), 23), border);
        EXPECT_EQ(pixel(image, button.center().x(), 1), c.combo->faceColor());
        // The button ends two pixels inside the right edge: the 1-pixel frame plus one more.
        EXPECT_EQ(button.right(), 139 - 2);
        // The arrow polygon is computed the same way the combo does, so its bounding box is where
        // arrow pixels must fall.
        const QPolygon triangle = geometry::comboArrow(button, c.combo->height());
        const QRect arrowArea = triangle.boundingRect();
        const int arrowPixels = countColour(image, arrowArea, arrow);
        // A style with a button bitmap must show none of the arrow colour set on the combo. Other
        // styles must show at least 7 arrow pixels, with one known pixel near the top of the
        // triangle.
        if (style == TkalUIStyle::WinXP) {
            EXPECT_EQ(arrowPixels, 0);  // the bitmap carries its own arrow
        } else {
            EXPECT_GE(arrowPixels, 7);
            EXPECT_EQ(pixel(image, arrowArea.left() + 3, arrowArea.top() + 1), arrow);
        }
        if (style == TkalUIStyle::MacOS || style == TkalUIStyle::WinXP) {
            const QImage bitmap = namedPicture(
                style == TkalUIStyle::MacOS ? "MACOS_COMBOBOX_BUTTON" : "WINXP_COMBOBOX_BUTTON", 1);
            EXPECT_FALSE(bitmap.isNull());
            // Less than half the button area may be in the button colour, showing that the bitmap
            // covers it. For a 20 x 22 button that is under 220 pixels.
            EXPECT_EQ(countColour(image, button, c.combo->buttonColor()) <
                          button.width() * button.height() / 2,
                      true);
        } else {
            // A flat button of ButtonColor with a separator line in the border colour.
            EXPECT_EQ(pixel(image, button.right() - 1, button.top() + 1), c.combo->buttonColor());
            EXPECT_EQ(pixel(image, button.left(), button.top() + 3), border);
        }
    }
}

TEST(Combo, DisabledArrowIsGreyWithAWhiteShadow) {
    ComboOn c(TkalUIStyle::DeepBlue);
    showAndWait(c.parent.get());
    c.combo->setEnabled(false);
    const QImage image = grabImage(c.combo);
    // The box is widened by one pixel right and down to take in the shadow drawn offset from the
    // grey arrow.
    const QRect area = geometry::comboArrow(c.combo->buttonRect(), c.combo->height())
                           .boundingRect()
                           .adjusted(0, 0, 1, 1);
    // No black may remain: the disabled arrow is drawn only in grey 0x808080 and white.
    EXPECT_EQ(pixel(image, area.left() + 3, area.top() + 1), QColor(0x80, 0x80, 0x80));
    EXPECT_GT(countColour(image, area, Qt::white), 0);
    EXPECT_EQ(countColour(image, area, Qt::black), 0);
}

TEST(Combo, StyleChangeResetsArrowAndTakesTheStyleColours) {
    ComboOn c(TkalUIStyle::DeepBlue);
    EXPECT_EQ(c.combo->buttonColor(), bgr(0xE8E8E8));
    c.combo->setArrowColor(Qt::red);
    c.combo->setBorderColor(Qt::red);
    c.combo->setButtonColor(Qt::red);
    // Changing the style drops the red colours set above: the arrow goes back to black, and border
    // and button take the new style's colours.
    c.combo->setUIStyle(TkalUIStyle::WinXP);
    EXPECT_EQ(c.combo->arrowColor(), QColor(Qt::black));
    EXPECT_EQ(c.combo->borderColor(), bgr(6842472));
    EXPECT_EQ(c.combo->buttonColor(), bgr(14609391));
    // Without a loaded theme file a FromThemeFile combo takes DeepBlue's colours.
    c.combo->setUIStyle(TkalUIStyle::FromThemeFile);
    EXPECT_EQ(c.combo->borderColor(), bgr(0x000000));
    EXPECT_EQ(c.combo->buttonColor(), bgr(0xE8E8E8));
    // Eight visible items are expected after the style change.
    EXPECT_EQ(c.combo->maxVisibleItems(), 8);
}

TEST(Combo, KeepsStandardBehaviour) {
    ComboOn c(TkalUIStyle::WinXP);
    showAndWait(c.parent.get());
    c.combo->setFocus();
    // Down moves the selection from the first entry to the second, "WAV", without opening the
    // list.
    QTest::keyClick(c.combo, Qt::Key_Down);
    EXPECT_EQ(c.combo->currentIndex(), 1);
    c.combo->showPopup();
    EXPECT_TRUE(waitFor([&] { return c.combo->view()->isVisible(); }));
    // The open list is framed in the border colour.
    QWidget* popup = c.combo->view()->window();
    const QImage list = grabImage(popup);
    // The popup's left column at half height must be in the combo's border colour.
    EXPECT_EQ(pixel(list, 0, list.height() / 2), c.combo->borderColor());
    c.combo->hidePopup();
}

TEST(Edit, FrameInBorderColourThenFaceColour) {
    for (TkalUIStyle style : kBuiltInStyles) {
        SCOPED_TRACE(styleName(style).toStdString());
        QWidget parent;
        auto* edit = new TkalEdit(&parent);
        edit->setUIStyle(style);
        edit->setText("/home/user/Music");
        edit->setGeometry(5, 5, 180, 22);
        showAndWait(&parent);
        const QImage image = grabImage(edit);
        const QColor border = bgr(GetThemeColor(style, element::ControlBorderColor));
        // A 180 x 22 edit has its frame at x 0 and 179 and at y 0 and 21. The next pixel in is the
        // palette's Base colour.
        EXPECT_EQ(pixel(image, 0, 11), border);
        EXPECT_EQ(pixel(image, 179, 11), border);
        EXPECT_EQ(pixel(image, 90, 0), border);
        EXPECT_EQ(pixel(image, 90, 21), border);
        EXPECT_EQ(pixel(image, 1, 11), edit->palette().color(QPalette::Base));
        EXPECT_EQ(pixel(image, 90, 1), edit->palette().color(QPalette::Base));
        edit->setBorderColor(Qt::red);
        // A new border colour appears in the very next grab.
        EXPECT_EQ(pixel(grabImage(edit), 0, 11), QColor(Qt::red));
    }
}

TEST(Edit, TypingWorksAsInAnyEdit) {
    QWidget parent;
    auto* edit = new TkalEdit(&parent);
    showAndWait(&parent);
    edit->setFocus();
    // Three letters and one backspace leave "ab", as in a plain line edit.
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "ab");
}

}  // namespace
