#include "skin/art/ArtLooks.h"

#include <array>

namespace varnel::skin::art {

namespace {

// Title heights and button sizes are the ones the window frame measures with;
// the rest is this look's own choice.
const std::array<Look, 5> kLooks{{
    {Style::MacOS, "MACOS", 23, 8, QSize(17, 17), macTitleBar, macTitleButton,
     QColor(0xfd, 0xfd, 0xfd), QColor(0xd6, 0xd6, 0xd6), QColor(0x8a, 0x8a, 0x8a),
     QColor(0x39, 0x7c, 0xe0), QColor(0x1f, 0x4f, 0xa8), QColor(0x40, 0x40, 0x40),
     QColor(0xc9, 0xc9, 0xc9), QColor(0xa8, 0xcc, 0xff), 5, true, false},
    {Style::WinXP, "WINXP", 29, 16, QSize(21, 21), xpTitleBar, xpTitleButton,
     QColor(0xff, 0xff, 0xff), QColor(0xe6, 0xe3, 0xd8), QColor(0x00, 0x3c, 0x74),
     QColor(0x21, 0xa1, 0x21), QColor(0x0f, 0x6a, 0x14), QColor(0x4d, 0x61, 0x85),
     QColor(0xf0, 0xef, 0xe8), QColor(0xf8, 0xb3, 0x30), 3, false, false},
    {Style::DeepBlue, "DEEPBLUE", 32, 8, QSize(19, 19), deepBlueTitleBar, deepBlueTitleButton,
     QColor(0xf6, 0xf8, 0xfc), QColor(0xc6, 0xcf, 0xde), QColor(0x1c, 0x2b, 0x4a),
     QColor(0x44, 0x4a, 0xa0), QColor(0x1a, 0x22, 0x5c), QColor(0x1c, 0x2b, 0x4a),
     QColor(0xd4, 0xd9, 0xe2), QColor(0x6e, 0x9c, 0xe8), 2, false, false},
    {Style::Protein, "PROTEIN", 23, 8, QSize(19, 19), proteinTitleBar, proteinTitleButton,
     QColor(0xff, 0xff, 0xff), QColor(0xe9, 0xec, 0xf0), QColor(0x6c, 0x76, 0x84),
     QColor(0x2d, 0x30, 0xc4), QColor(0x16, 0x18, 0x7a), QColor(0x3a, 0x44, 0x52),
     QColor(0xe4, 0xe7, 0xeb), QColor(0x9a, 0xa8, 0xff), 3, false, true},
    {Style::BlueGlass, "BLUEGLASS", 33, 12, QSize(19, 19), blueGlassTitleBar, blueGlassTitleButton,
     QColor(0xee, 0xf5, 0xff), QColor(0xa9, 0xc6, 0xf0), QColor(0x3e, 0x62, 0x9c),
     QColor(0x5e, 0x5e, 0xec), QColor(0x24, 0x24, 0x9a), QColor(0x1d, 0x3c, 0x70),
     QColor(0xd8, 0xe4, 0xf4), QColor(0x9c, 0xe0, 0xff), 4, true, false},
}};

}  // namespace

const Look& lookOf(Style style) {
    return kLooks[static_cast<std::size_t>(style)];
}

void menuChecked(QPainter& p, const QRectF& r) {
    // A bold tick on a clear ground (menus treat white as clear, so nothing here is white).
    drawGlyph(p, Glyph::Check, centredBox(r, 10).translated(0, 0.5), QColor(0x1e, 0x1e, 0x1e), 2.2);
}

void mainIcon(QPainter& p, const QRectF& r) {
    // A blue tile carrying a sound wave that turns into an arrow: a converter of sound.
    const QRectF tile = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0x0b, 0x3e, 0x8a), 1));
    p.setBrush(vertical(tile, {{0, QColor(0x4f, 0xb4, 0xf4)}, {1, QColor(0x10, 0x5a, 0xc4)}}));
    p.drawRoundedRect(tile, 3, 3);
    drawGloss(p, roundedBox(tile.adjusted(1, 1, -1, -1), 2), tile, 120, 0, 0.5);
    // Three bars of a level meter, then an arrow pointing on.
    static constexpr std::array<double, 3> heights{5, 9, 7};
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const double x = r.left() + 3 + i * 2.5;
        p.drawRoundedRect(QRectF(x, r.center().y() - heights[i] / 2, 1.5, heights[i]), 0.5, 0.5);
    }
    QPainterPath arrow(QPointF(r.left() + 9.5, r.top() + 4));
    arrow.lineTo(r.left() + 13.5, r.center().y());
    arrow.lineTo(r.left() + 9.5, r.bottom() - 4);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

}  // namespace varnel::skin::art
