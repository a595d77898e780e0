// The DeepBlue look: a dark navy title in two tiers divided by a thin line of
// light, and buttons that are only glyphs until the mouse lights a plate.
#include "skin/art/ArtLooks.h"

namespace varnel::skin::art {

namespace {

// Buttons and caption live in the upper tier; the lower tier is a ledge.
constexpr double kUpperTier = 23;

}  // namespace

// paintRows hands over each device row's centre as y, measured from the bar's top, so the
// one-pixel black edge (y < 1), the lit line under it and the divider at y = 23 stay one logical
// pixel high at every scale. The upper tier shades over y 2 to 23: a row at y = 12.5 gets t =
// (12.5 - 2) / 21 = 0.5. The lower tier's gradient spans whatever height is left below the
// divider, 8 pixels for a 32-pixel bar.
void deepBlueTitleBar(QPainter& p, const QRectF& bar) {
    const double h = bar.height();
    paintRows(p, bar, [h](double y, int) {
        if (y < 1)
            return QColor(0x00, 0x00, 0x00);
        if (y < 2)
            return QColor(0x4b, 0x6c, 0xae);
        if (y < kUpperTier)
            return mix(QColor(0x22, 0x3e, 0x78), QColor(0x0c, 0x1c, 0x42),
                       (y - 2) / (kUpperTier - 2));
        if (y < kUpperTier + 1)
            return QColor(0x5d, 0x8c, 0xe0);
        return mix(QColor(0x0a, 0x16, 0x33), QColor(0x15, 0x26, 0x50),
                   (y - kUpperTier - 1) / (h - kUpperTier - 1));
    });
}

// Only the Close glyph takes the red plate. Pressed and Disabled share one sunken plate, dark at
// the top and lighter at the bottom, and the painter's antialias hint is left switched on after
// the call.
void deepBlueTitleButton(QPainter& p, const QRectF& frame, Glyph g, State s) {
    const bool danger = g == Glyph::Close;
    const QRectF plate = frame.adjusted(1.5, 1.5, -1.5, -1.5);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (s) {
        case State::Normal:
            p.setPen(QPen(QColor(0x6a, 0x8c, 0xc8, 90), 1));
            p.setBrush(QColor(255, 255, 255, 14));
            break;
        case State::Hover:
            p.setPen(QPen(danger ? QColor(0xff, 0x9a, 0x90) : QColor(0x8f, 0xb4, 0xf2), 1));
            p.setBrush(danger ? vertical(plate, {{0, QColor(0xe0, 0x50, 0x48)},
                                                 {1, QColor(0xa8, 0x1e, 0x1e)}})
                              : vertical(plate, {{0, QColor(0x45, 0x78, 0xd0)},
                                                 {1, QColor(0x22, 0x48, 0x90)}}));
            break;
        case State::Pressed:
        case State::Disabled:
            p.setPen(QPen(QColor(0x03, 0x08, 0x18), 1));
            p.setBrush(danger ? vertical(plate, {{0, QColor(0x70, 0x10, 0x12)},
                                                 {1, QColor(0xa0, 0x28, 0x24)}})
                              : vertical(plate, {{0, QColor(0x08, 0x12, 0x2c)},
                                                 {1, QColor(0x1c, 0x34, 0x68)}}));
            break;
    }
    p.drawRoundedRect(plate, 2.5, 2.5);
    // Only the hovered plate gets a gloss; the other states stay flat.
    if (s == State::Hover)
        drawGloss(p, roundedBox(plate.adjusted(0.5, 0.5, -0.5, -0.5), 2), plate, 90, 10, 0.5);

    const QColor ink = s == State::Normal  ? QColor(0xc6, 0xd6, 0xf2)
                       : s == State::Hover ? QColor(0xff, 0xff, 0xff)
                                           : QColor(0xa0, 0xb6, 0xe0);
    // A 9-pixel box centred in the frame, at offset floor((19 - 9) / 2) = 5 in a 19-pixel button.
    // Pressed glyphs drop one pixel so the press reads as sinking.
    const QRectF box =
        centredBox(frame, 9).translated(s == State::Pressed ? QPointF(0, 1) : QPointF());
    // Help keeps the whole 9-pixel box, while the other glyphs shrink to 7 pixels; Close is drawn
    // a little heavier than the rest.
    drawGlyph(p, g, g == Glyph::Help ? box : box.adjusted(1, 1, -1, -1), ink,
              g == Glyph::Close ? 1.8 : 1.5);
}

}  // namespace varnel::skin::art
