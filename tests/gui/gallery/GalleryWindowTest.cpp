#include <gtest/gtest.h>
#include <QAction>
#include <QImage>
#include <QPushButton>

#include "GalleryWindow.h"
#include "skin/SkinLook.h"

namespace varnel::gallery {
namespace {

using skin::TkalUIStyle;

// The Style menu ticks the style shown, and the "Open theme file…" button is
// framed in that style's control border colour, as its boxes are.
TEST(GalleryWindow, StyleMenuAndButtonFollowTheStyle) {
    GalleryWindow window(TkalUIStyle::WinXP, nullptr);
    window.show();
    const TkalUIStyle styles[] = {TkalUIStyle::MacOS, TkalUIStyle::DeepBlue, TkalUIStyle::Protein,
                                  TkalUIStyle::BlueGlass, TkalUIStyle::WinXP};
    for (TkalUIStyle style : styles) {
        SCOPED_TRACE(static_cast<int>(style));
        window.setStyle(style);
        for (TkalUIStyle other : styles) {
            ASSERT_NE(window.styleAction(other), nullptr);
            EXPECT_EQ(window.styleAction(other)->isChecked(), other == style);
        }
        const QImage button = window.openButton()->grab().toImage();
        const QColor border =
            skin::SkinLook(nullptr, style).qcolor(skin::element::ControlBorderColor);
        EXPECT_EQ(button.pixelColor(button.width() / 2, 0), border);
        EXPECT_EQ(button.pixelColor(0, button.height() / 2), border);
    }
}

}  // namespace
}  // namespace varnel::gallery
