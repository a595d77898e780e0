#pragma once

// The five looks. Each look draws its own title bar and title-bar buttons (the
// part of a window where the styles differ most) and gives the colours and
// shapes with which the shared control painters draw everything else.

#include "skin/art/ArtKit.h"

#include <QSize>
#include <QString>

namespace varnel::skin::art {

using BarPainter = void (*)(QPainter&, const QRectF& bar);
using ButtonPainter = void (*)(QPainter&, const QRectF& frame, Glyph, State);

struct Look {
    Style style;
    const char* prefix;

    // Title bar: picture height, width of the left and right pictures, and the
    // size of one frame of the button strip.
    int titleHeight;
    int titleEdge;
    QSize titleButton;
    BarPainter titleBar;
    ButtonPainter titleButtonFrame;

    // Controls: face gradient, outline, the accent of checked, selected and
    // filled parts, the glyph colour, the groove of tracks and the tint of
    // the hover state.
    QColor faceTop, faceBottom;
    QColor outline;
    QColor accent, accentDark;
    QColor glyph;
    QColor groove;
    QColor hover;
    double radius;
    bool glossy;
    // Faces carry fine ribs, as the Protein surfaces do.
    bool ribbed;
};

const Look& lookOf(Style style);

// Per look: the title bar and its buttons.
void macTitleBar(QPainter& p, const QRectF& bar);
void macTitleButton(QPainter& p, const QRectF& frame, Glyph g, State s);
void xpTitleBar(QPainter& p, const QRectF& bar);
void xpTitleButton(QPainter& p, const QRectF& frame, Glyph g, State s);
void deepBlueTitleBar(QPainter& p, const QRectF& bar);
void deepBlueTitleButton(QPainter& p, const QRectF& frame, Glyph g, State s);
void proteinTitleBar(QPainter& p, const QRectF& bar);
void proteinTitleButton(QPainter& p, const QRectF& frame, Glyph g, State s);
void blueGlassTitleBar(QPainter& p, const QRectF& bar);
void blueGlassTitleButton(QPainter& p, const QRectF& frame, Glyph g, State s);

// The pieces only some looks have.
void macFormTile(QPainter& p, const QRectF& r);
void macMenuBar(QPainter& p, const QRectF& r);
void macMenuSelect(QPainter& p, const QRectF& r);
void macComboButton(QPainter& p, const QRectF& r);
void xpComboButton(QPainter& p, const QRectF& r);
void proteinFormTile(QPainter& p, const QRectF& r);

// Shared by every look.
void menuChecked(QPainter& p, const QRectF& r);
void mainIcon(QPainter& p, const QRectF& r);

}  // namespace varnel::skin::art
