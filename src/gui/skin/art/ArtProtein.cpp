// The Protein look: a light, finely woven surface under a slate title bar with
// ribbed rows; its title buttons are bare white glyphs that gain a plate.
#include "skin/art/ArtLooks.h"

#include <cmath>

namespace varnel::skin::art {

void proteinTitleBar(QPainter& p, const QRectF& bar) {
    const double h = bar.height();
    paintRows(p, bar, [h](double y, int row) {
        if (y < 1)
            return QColor(0x1a, 0x1f, 0x26);
        if (y < 2)
            return QColor(0xb4, 0xc0, 0xce);
        if (y > h - 1)
            return QColor(0x2c, 0x33, 0x3d);
        const QColor base =
            mix(QColor(0x84, 0x92, 0xa4), QColor(0x51, 0x5e, 0x70), (y - 2) / (h - 3));
        // Ribbed: every other device row a shade lighter.
        return row % 2 == 0 ? shade(base, 5) : shade(base, -2);
    });
}

void proteinTitleButton(QPainter& p, const QRectF& frame, Glyph g, State s) {
    const bool danger = g == Glyph::Close;
    const QRectF plate = frame.adjusted(1.5, 1.5, -1.5, -1.5);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (s == State::Hover) {
        p.setPen(QPen(danger ? QColor(0xff, 0xc4, 0xbe, 220) : QColor(255, 255, 255, 140), 1));
        p.setBrush(danger ? QColor(0xd9, 0x46, 0x3e, 230) : QColor(255, 255, 255, 55));
        p.drawRoundedRect(plate, 3, 3);
    } else if (s == State::Pressed) {
        p.setPen(QPen(QColor(0, 0, 0, 120), 1));
        p.setBrush(danger ? QColor(0x9c, 0x22, 0x1c, 235) : QColor(0x1a, 0x22, 0x30, 110));
        p.drawRoundedRect(plate, 3, 3);
    }
    const QRectF box = centredBox(frame, 9)
                           .adjusted(1, 1, -1, -1)
                           .translated(s == State::Pressed ? QPointF(0, 1) : QPointF());
    const double weight = danger ? 1.8 : 1.5;
    const QRectF glyphBox = g == Glyph::Help ? box.adjusted(-1, -1, 1, 1) : box;
    // An engraved shadow keeps the white glyph legible on the light slate.
    drawGlyph(p, g, glyphBox.translated(0, 1),
              QColor(0x10, 0x16, 0x20, s == State::Pressed ? 0 : 110), weight);
    drawGlyph(p, g, glyphBox, QColor(255, 255, 255, s == State::Pressed ? 215 : 250), weight);
}

void proteinFormTile(QPainter& p, const QRectF& r) {
    // A fine diagonal weave on near white; period 4 so the 8-pixel tile repeats
    // without a seam.
    p.fillRect(r, QColor(0xfc, 0xfc, 0xfc));
    p.save();
    p.setClipRect(r);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0, 0, 0, 12), 0.7));
    for (int k = -2; k <= 4; ++k) {
        const double x = r.left() + k * 4;
        p.drawLine(QPointF(x, r.top()), QPointF(x + r.height(), r.bottom()));
    }
    p.setPen(QPen(QColor(255, 255, 255, 200), 0.5));
    for (int k = -2; k <= 4; ++k) {
        const double x = r.left() + k * 4 + 2;
        p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
    }
    p.restore();
}

}  // namespace varnel::skin::art
