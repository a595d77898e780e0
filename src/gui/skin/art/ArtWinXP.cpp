// The WinXP look: a saturated blue title bar lit along its top edge, square
// buttons with rounded corners and a white rim, and a red close button.
#include "skin/art/ArtLooks.h"

namespace varnel::skin::art {

void xpTitleBar(QPainter& p, const QRectF& bar) {
    const double h = bar.height();
    paintRows(p, bar, [h](double y, int) {
        if (y < 1)
            return QColor(0x00, 0x2c, 0xc8);
        if (y < 2)
            return QColor(0x6c, 0xaa, 0xff);
        const double t = (y - 2) / (h - 2);
        if (t < 0.12)
            return mix(QColor(0x3d, 0x8c, 0xff), QColor(0x12, 0x67, 0xf0), t / 0.12);
        if (t < 0.75)
            return mix(QColor(0x12, 0x67, 0xf0), QColor(0x00, 0x56, 0xe4), (t - 0.12) / 0.63);
        return mix(QColor(0x00, 0x56, 0xe4), QColor(0x00, 0x3f, 0xc0), (t - 0.75) / 0.25);
    });
    // The lit left end and the shaded right end of the bar.
    QLinearGradient left(bar.topLeft(), bar.topLeft() + QPointF(6, 0));
    left.setColorAt(0, QColor(255, 255, 255, 70));
    left.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(bar.left(), bar.top() + 1, 6, h - 1), left);
    QLinearGradient right(bar.topRight(), bar.topRight() - QPointF(5, 0));
    right.setColorAt(0, QColor(0, 0, 0x60, 90));
    right.setColorAt(1, QColor(0, 0, 0x60, 0));
    p.fillRect(QRectF(bar.right() - 5, bar.top() + 1, 5, h - 1), right);
}

void xpTitleButton(QPainter& p, const QRectF& frame, Glyph g, State s) {
    const bool danger = g == Glyph::Close;
    QColor top = danger ? QColor(0xf0, 0x8a, 0x6c) : QColor(0x62, 0x9e, 0xff);
    QColor bottom = danger ? QColor(0xc8, 0x3a, 0x16) : QColor(0x1c, 0x5c, 0xe6);
    if (s == State::Hover) {
        top = top.lighter(118);
        bottom = bottom.lighter(125);
    }
    if (s == State::Pressed) {
        // Pressed: lit from below, as if pushed in.
        std::swap(top, bottom);
        top = top.darker(125);
    }
    const QRectF box = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 255, 255, 235), 1));
    p.setBrush(vertical(box, {{0, top}, {1, bottom}}));
    p.drawRoundedRect(box, 3, 3);
    // The inner glow along the top left.
    QPainterPath inner = roundedBox(box.adjusted(1, 1, -1, -1), 2);
    drawGloss(p, inner, box.adjusted(1, 1, -1, -1), s == State::Pressed ? 30 : 110, 0, 0.5);

    const QRectF glyphBox = centredBox(frame, 9);
    const QPointF shift = s == State::Pressed ? QPointF(1, 1) : QPointF(0, 0);
    if (g == Glyph::Close)
        drawGlyph(p, g, glyphBox.translated(shift), Qt::white, 2.2);
    else if (g == Glyph::Help || g == Glyph::ControlBox)
        drawGlyph(p, g, glyphBox.translated(shift), Qt::white, 2);
    else
        drawGlyph(p, g, glyphBox.translated(shift), Qt::white, 2);
}

void xpComboButton(QPainter& p, const QRectF& r) {
    // A pale blue button with its own dark chevron: the WinXP combo box draws
    // no arrow over it.
    const QRectF box = r.adjusted(1.5, 1.5, -1.5, -1.5);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(0xb5, 0xc8, 0xf5), 1));
    p.setBrush(vertical(box, {{0, QColor(0xdc, 0xe7, 0xff)}, {1, QColor(0xb2, 0xc8, 0xf7)}}));
    p.drawRoundedRect(box, 2, 2);
    const QPointF c = r.center();
    QPainterPath chevron(QPointF(c.x() - 3.5, c.y() - 1.5));
    chevron.lineTo(c.x(), c.y() + 2);
    chevron.lineTo(c.x() + 3.5, c.y() - 1.5);
    p.setPen(QPen(QColor(0x4d, 0x61, 0x85), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
}

}  // namespace varnel::skin::art
