// The MacOS look: light grey brushed metal, round gel buttons in the colours of
// a traffic light, an aqua blue for what is selected.
#include "skin/art/ArtLooks.h"

#include <cmath>

namespace varnel::skin::art {

namespace {

const QColor kOutline(0x7f, 0x7f, 0x7f);

// Brushed metal: a soft vertical light falloff crossed by fine horizontal
// streaks whose brightness comes from the row's grain.
QColor brushed(const QColor& base, int row, int seed) {
    const double streak = grain(row, 0, seed) * 2 - 1;
    return shade(base, int(std::lround(streak * 5)));
}

struct Gel {
    QColor base;
    QColor rim;
    QColor glyph;
};

Gel gelFor(Glyph g) {
    switch (g) {
        case Glyph::Close:
            return {QColor(0xfc, 0x5f, 0x57), QColor(0xd2, 0x3f, 0x38), QColor(0x6e, 0x0d, 0x08)};
        case Glyph::Minimize:
            return {QColor(0xfd, 0xbc, 0x2e), QColor(0xd5, 0x98, 0x1d), QColor(0x8a, 0x55, 0x00)};
        case Glyph::Maximize:
        case Glyph::Restore:
            return {QColor(0x2c, 0xc8, 0x42), QColor(0x1a, 0x9e, 0x2c), QColor(0x0b, 0x58, 0x15)};
        default:
            return {QColor(0x9c, 0xa9, 0xbb), QColor(0x6f, 0x7c, 0x8f), QColor(0x2b, 0x36, 0x46)};
    }
}

}  // namespace

void macTitleBar(QPainter& p, const QRectF& bar) {
    const double h = bar.height();
    paintRows(p, bar, [h](double y, int row) {
        if (y < 1)
            return kOutline;
        if (y < 2)
            return QColor(0xfb, 0xfb, 0xfb);
        if (y > h - 1)
            return QColor(0x8c, 0x8c, 0x8c);
        const QColor base =
            mix(QColor(0xeb, 0xeb, 0xeb), QColor(0xc2, 0xc2, 0xc2), (y - 2) / (h - 3));
        return brushed(base, row, 11);
    });
    // A lit edge on the left, a shaded one on the right, as on a milled plate.
    p.fillRect(QRectF(bar.left(), bar.top() + 1, 1, h - 2), QColor(255, 255, 255, 110));
    p.fillRect(QRectF(bar.right() - 1, bar.top() + 1, 1, h - 2), QColor(0, 0, 0, 28));
}

void macTitleButton(QPainter& p, const QRectF& frame, Glyph g, State s) {
    const Gel gel = gelFor(g);
    QColor base = gel.base;
    if (s == State::Hover)
        base = base.lighter(118);
    if (s == State::Pressed)
        base = base.darker(130);

    const QRectF ball = centredBox(frame, 13).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    if (s == State::Hover) {
        // Under the mouse the bead is ringed with light.
        p.setPen(QPen(withAlpha(base.lighter(150), 230), 1.5));
        p.drawEllipse(ball.adjusted(-1.25, -1.25, 1.25, 1.25));
    } else {
        // A faint groove around the ball sets it into the metal.
        p.setPen(QPen(QColor(255, 255, 255, 150), 1));
        p.drawEllipse(ball.translated(0, 0.6));
    }
    // Gel: darker under the gloss, a glow of light at the bottom.
    QRadialGradient glow(ball.center() + QPointF(0, ball.height() * 0.35), ball.width() * 0.7);
    glow.setColorAt(0, base.lighter(135));
    glow.setColorAt(0.6, base);
    glow.setColorAt(1, base.darker(118));
    p.setPen(QPen(s == State::Pressed ? gel.rim.darker(120) : gel.rim, 1));
    p.setBrush(glow);
    p.drawEllipse(ball);
    QPainterPath highlight;
    highlight.addEllipse(
        QRectF(ball.left() + 2.5, ball.top() + 1, ball.width() - 5, ball.height() * 0.45));
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(highlight.boundingRect(),
                        {{0, QColor(255, 255, 255, s == State::Pressed ? 110 : 200)},
                         {1, QColor(255, 255, 255, 20)}}));
    p.drawPath(highlight);

    // The glyph hints at rest and shows fully under the mouse.
    const bool alwaysShown = g == Glyph::Help || g == Glyph::ControlBox;
    const QColor ink = withAlpha(gel.glyph, s != State::Normal ? 240 : alwaysShown ? 150 : 70);
    const QRectF box = centredBox(frame, 7);
    if (g == Glyph::Close)
        drawGlyph(p, g, box.adjusted(0.5, 0.5, -0.5, -0.5), ink, 1.4);
    else if (g == Glyph::Help)
        drawGlyph(p, g, box, ink, 1.4);
    else
        drawGlyph(p, g, box, ink, 1);
}

void macFormTile(QPainter& p, const QRectF& r) {
    // Brushed metal around E7E7E7: each device row a streak of its own
    // brightness, broken up along its length by a finer grain. The tile is
    // small, so the pattern wraps within it and tiles without a seam.
    const double scale = deviceScale(p);
    const int cols = int(std::lround(r.width() * scale));
    const int rows = int(std::lround(r.height() * scale));
    for (int y = 0; y < rows; ++y) {
        const int streak = int(std::lround((grain(0, y, 21) * 2 - 1) * 3));
        for (int x = 0; x < cols; ++x) {
            const int fibre = int(std::lround((grain(x, y, 22) * 2 - 1) * 2));
            const int v = 0xe7 + streak + fibre;
            p.fillRect(QRectF(r.left() + x / scale, r.top() + y / scale, 1 / scale, 1 / scale),
                       QColor(v, v, v));
        }
    }
}

void macMenuBar(QPainter& p, const QRectF& r) {
    // Items are cut from the top 20 rows, so the shade below is the bar's alone.
    const double h = r.height();
    paintRows(p, r, [h](double y, int) {
        if (y > h - 1)
            return QColor(0xa6, 0xa6, 0xa6);
        if (y > h - 2)
            return QColor(0xd8, 0xd8, 0xd8);
        return mix(QColor(0xfb, 0xfb, 0xfb), QColor(0xec, 0xec, 0xec), y / (h - 2));
    });
}

void macMenuSelect(QPainter& p, const QRectF& r) {
    const double h = r.height();
    paintRows(p, r, [h](double y, int) {
        if (y < 1)
            return QColor(0x7a, 0xb2, 0xf8);
        if (y > h - 1)
            return QColor(0x2a, 0x62, 0xc8);
        return mix(QColor(0x5e, 0x9e, 0xf3), QColor(0x31, 0x70, 0xd8), (y - 1) / (h - 2));
    });
}

void macComboButton(QPainter& p, const QRectF& r) {
    // A light aqua face: the arrow is drawn over it by the combo box.
    p.fillRect(r, vertical(r, {{0, QColor(0xff, 0xff, 0xff)},
                               {0.5, QColor(0xef, 0xef, 0xef)},
                               {0.51, QColor(0xe0, 0xe0, 0xe0)},
                               {1, QColor(0xf4, 0xf4, 0xf4)}}));
    p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), QColor(0x9a, 0x9a, 0x9a));
    p.fillRect(QRectF(r.left() + 1, r.top(), 1, r.height()), QColor(255, 255, 255, 200));
}

}  // namespace varnel::skin::art
