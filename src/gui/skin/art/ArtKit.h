#pragma once

// Drawing helpers shared by the five looks: colours, row fills, boxes and the
// glyphs of window buttons and controls. Everything here is deterministic:
// textures come from an integer hash, never from a random generator.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <functional>
#include <initializer_list>
#include <utility>

namespace varnel::skin::art {

enum class Style { MacOS, WinXP, DeepBlue, Protein, BlueGlass };

// The states a frame of a strip can show.
enum class State { Normal, Hover, Pressed, Disabled };

enum class Glyph {
    ControlBox,
    Help,
    Maximize,
    Restore,
    Minimize,
    Close,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Check,
    Mixed,
};

// A value in [0, 1) that depends only on its arguments.
double grain(int x, int y, int seed);

QColor mix(const QColor& a, const QColor& b, double t);
QColor withAlpha(QColor c, int alpha);
// Lighter (amount > 0) or darker (amount < 0) by a number of levels per channel.
QColor shade(const QColor& c, int amount);

QLinearGradient vertical(const QRectF& r, std::initializer_list<std::pair<double, QColor>> stops);

// Fills r one device pixel row at a time, so that fine stripes stay one pixel
// high at every scale. `colourAt` gets the row's logical y (its centre) and the
// row number counted in device pixels from the top of r.
void paintRows(QPainter& p, const QRectF& r,
               const std::function<QColor(double y, int row)>& colourAt);

// The device pixel ratio the painter draws at.
double deviceScale(const QPainter& p);

// The whole-pixel square of side `side` centred in `frame` (frame and side of
// the same parity centre exactly).
QRectF centredBox(const QRectF& frame, double side);

QPainterPath roundedBox(const QRectF& r, double radius);

// A glyph filling `box`, in `colour`; `weight` is the stroke thickness in
// logical pixels. Axis-aligned parts are filled on whole pixels so they stay
// crisp; diagonals are antialiased.
void drawGlyph(QPainter& p, Glyph g, const QRectF& box, const QColor& colour, double weight);

// A soft highlight over the upper part of `shape` (the glassy look).
void drawGloss(QPainter& p, const QPainterPath& shape, const QRectF& bounds, int alphaTop,
               int alphaBottom, double depth);

}  // namespace varnel::skin::art
