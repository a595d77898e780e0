// The BlueGlass look: a title of blue glass, bright in its upper half where the
// light is reflected, deeper below; the buttons are glass beads.
#include "skin/art/ArtLooks.h"

namespace varnel::skin::art {

void blueGlassTitleBar(QPainter& p, const QRectF& bar) {
    const double h = bar.height();
    const double horizon = h * 0.48;
    paintRows(p, bar, [h, horizon](double y, int) {
        if (y < 1)
            return QColor(0x0c, 0x18, 0x30);
        if (y < 2)
            return QColor(0xe4, 0xef, 0xff);
        if (y > h - 1)
            return QColor(0x1f, 0x3f, 0x7a);
        if (y < horizon)
            return mix(QColor(0xa6, 0xc8, 0xf6), QColor(0x6f, 0x9f, 0xe6), (y - 2) / (horizon - 2));
        return mix(QColor(0x3a, 0x6f, 0xcc), QColor(0x63, 0x98, 0xe6),
                   (y - horizon) / (h - 1 - horizon));
    });
}

void blueGlassTitleButton(QPainter& p, const QRectF& frame, Glyph g, State s) {
    const bool danger = g == Glyph::Close;
    // At rest pale glass; under the mouse it lights up cyan (red for close);
    // pressed it turns deep and loses most of its shine.
    QColor top = danger ? QColor(0xf2, 0x8c, 0x80) : QColor(0xa4, 0xc6, 0xf4);
    QColor bottom = danger ? QColor(0xb4, 0x2c, 0x22) : QColor(0x3a, 0x68, 0xbe);
    if (s == State::Hover) {
        top = danger ? QColor(0xff, 0xb0, 0xa0) : QColor(0xc8, 0xee, 0xff);
        bottom = danger ? QColor(0xe0, 0x30, 0x20) : QColor(0x2a, 0x8c, 0xe8);
    }
    if (s == State::Pressed) {
        top = danger ? QColor(0x7c, 0x14, 0x10) : QColor(0x1e, 0x3c, 0x7c);
        bottom = danger ? QColor(0xc0, 0x3a, 0x2a) : QColor(0x3a, 0x6c, 0xc4);
    }
    const QRectF bead = frame.adjusted(1, 1, -1, -1);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (s == State::Hover) {
        // A halo of light around the bead under the mouse.
        QRadialGradient halo(frame.center(), frame.width() / 2);
        halo.setColorAt(0.7, danger ? QColor(255, 140, 120, 150) : QColor(170, 220, 255, 160));
        halo.setColorAt(1, QColor(170, 220, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(frame);
    }
    p.setPen(QPen(danger ? QColor(0x6a, 0x10, 0x0c) : QColor(0x14, 0x30, 0x68), 1));
    p.setBrush(vertical(bead, {{0, top}, {1, bottom}}));
    p.drawEllipse(bead.adjusted(0.5, 0.5, -0.5, -0.5));
    QPainterPath highlight;
    highlight.addEllipse(
        QRectF(bead.left() + 3, bead.top() + 1.5, bead.width() - 6, bead.height() * 0.42));
    drawGloss(p, highlight, highlight.boundingRect(), s == State::Pressed ? 90 : 210, 25, 1);
    // The light gathered at the bottom of the glass.
    QRadialGradient caustic(QPointF(bead.center().x(), bead.bottom() - 2), bead.width() * 0.45);
    caustic.setColorAt(0, QColor(255, 255, 255, s == State::Pressed ? 20 : 90));
    caustic.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(caustic);
    p.drawEllipse(bead.adjusted(1, 1, -1, -1));

    const QRectF box = centredBox(frame, 9).adjusted(1, 1, -1, -1);
    const QRectF glyphBox = g == Glyph::Help ? box.adjusted(-1, -1, 1, 1) : box;
    const double weight = danger ? 1.8 : 1.5;
    drawGlyph(p, g, glyphBox.translated(0, 0.8), QColor(0x08, 0x1a, 0x40, 120), weight);
    drawGlyph(p, g, glyphBox, Qt::white, weight);
}

}  // namespace varnel::skin::art
