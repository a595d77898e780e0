/*
 * Implements the shared drawing helpers: colour arithmetic, top-to-bottom gradients, fills made
 * one device row at a time, whole-pixel boxes, glyphs and gloss. Each glyph is built by glyphPath
 * as one filled outline made from stroked lines, rectangles and triangles, and drawGlyph fills it
 * with no pen. Nothing here keeps state between calls; every result depends only on the arguments
 * and the painter's device.
 */
#include "skin/art/ArtKit.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace varnel::skin::art {

// Multiplies each input by its own odd constant, XORs them, then mixes with shifts and multiplies.
// The low 24 bits divided by 2^24 give a value in [0, 1). Unsigned arithmetic wraps, so negative
// coordinates are fine.
double grain(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^
                      static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      static_cast<std::uint32_t>(seed) * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return (h & 0xffffffu) / double(0x1000000);
}

// Channel-wise blend with t clamped to [0, 1], alpha included, each channel rounded. Red 0x22 (34)
// mixed towards 0x0c (12) at t = 0.5 gives 34 - 22 * 0.5 = 23.
QColor mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto lerp = [t](int u, int v) { return int(std::lround(u + (v - u) * t)); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(std::clamp(alpha, 0, 255));
    return c;
}

// Adds the same amount to red, green and blue, each clamped, so 250 shaded by +10 stops at 255.
// Alpha is kept.
QColor shade(const QColor& c, int amount) {
    auto channel = [amount](int v) { return std::clamp(v + amount, 0, 255); };
    return QColor(channel(c.red()), channel(c.green()), channel(c.blue()), c.alpha());
}

QLinearGradient vertical(const QRectF& r, std::initializer_list<std::pair<double, QColor>> stops) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    for (const auto& [at, colour] : stops)
        g.setColorAt(at, colour);
    return g;
}

double deviceScale(const QPainter& p) {
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

// The row count is height times scale, rounded: 23 logical pixels at scale 1.5 give 35 rows of 2/3
// pixel each, and the last row reaches slightly past r.
void paintRows(QPainter& p, const QRectF& r, const std::function<QColor(double, int)>& colourAt) {
    const double scale = deviceScale(p);
    const int rows = int(std::lround(r.height() * scale));
    for (int row = 0; row < rows; ++row) {
        const double top = r.top() + row / scale;
        p.fillRect(QRectF(r.left(), top, r.width(), 1.0 / scale),
                   colourAt(top + 0.5 / scale - r.top(), row));
    }
}

// The offset is floored, so an odd gap leans the box up and left. A 9-pixel box in 19 pixels sits
// at offset 5; an 8-pixel one also sits at 5.
QRectF centredBox(const QRectF& frame, double side) {
    const double x = frame.left() + std::floor((frame.width() - side) / 2);
    const double y = frame.top() + std::floor((frame.height() - side) / 2);
    return QRectF(x, y, side, side);
}

QPainterPath roundedBox(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

namespace {

QPainterPath rectPath(const QRectF& r) {
    QPainterPath path;
    path.addRect(r);
    return path;
}

// An outlined window: thin sides, a thicker title edge on top.
QPainterPath windowOutline(const QRectF& r, double side, double top) {
    // The outer rectangle minus an inner one that is set in by side on three edges and by top on
    // the title edge.
    QPainterPath outer = rectPath(r);
    return outer.subtracted(rectPath(r.adjusted(side, top, -side, -side)));
}

// Box glyphs keep one-pixel sides at small sizes, or their inside closes up.
double sideOf(double weight) {
    // Weight 1.5 and weight 2 both give 1-pixel sides; weight 3 gives 2.
    return std::max(1.0, std::floor(weight * 0.7));
}

// Weight 1.5 gives round(2.25) = 2; weight 2 gives 3.
double titleEdgeOf(double weight) {
    return std::max(2.0, std::round(weight * 1.5));
}

// Turns a line into the filled outline of its stroke, and simplified() merges the overlapping
// pieces of that outline into one shape.
QPainterPath strokeOf(const QPainterPath& line, double weight, Qt::PenCapStyle cap,
                      Qt::PenJoinStyle join = Qt::MiterJoin) {
    QPainterPathStroker stroker;
    stroker.setWidth(weight);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(line).simplified();
}

QPainterPath triangle(QPointF a, QPointF b, QPointF c) {
    QPainterPath path(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

QPainterPath glyphPath(Glyph g, const QRectF& box, double weight) {
    const QPointF c = box.center();
    const double s = box.width();
    switch (g) {
        case Glyph::Close: {
            // The strokes end inside the box so that their square ends do not
            // poke out of it.
            const double inset = weight * 0.35;
            QPainterPath a(box.topLeft() + QPointF(inset, inset));
            a.lineTo(box.bottomRight() - QPointF(inset, inset));
            QPainterPath b(box.topRight() + QPointF(-inset, inset));
            b.lineTo(box.bottomLeft() + QPointF(inset, -inset));
            return strokeOf(a, weight, Qt::FlatCap).united(strokeOf(b, weight, Qt::FlatCap));
        }
        case Glyph::Maximize:
            return windowOutline(box, sideOf(weight), titleEdgeOf(weight));
        case Glyph::Restore: {
            // Two windows, the front one hiding part of the one behind.
            const double side = sideOf(weight);
            const double top = std::max(2.0, titleEdgeOf(weight) - 1);
            // The offset between the two windows: for s = 9, k = round(2.7) = 3, giving 6-pixel
            // windows at (3, 0) and (0, 3).
            const double k = std::round(s * 0.3);
            const QRectF back(box.left() + k, box.top(), s - k, s - k);
            const QRectF front(box.left(), box.top() + k, s - k, s - k);
            // Cutting the front rectangle out of the back window removes the back window's lines
            // where they would show through the front one.
            return windowOutline(back, side, top)
                .subtracted(rectPath(front))
                .united(windowOutline(front, side, top));
        }
        case Glyph::Minimize: {
            // For s = 7 and weight 1.5 the bar is 2 pixels high and sits round(0.7) = 1 pixel
            // above the bottom.
            const double h = std::max(2.0, std::round(weight));
            return rectPath(QRectF(box.left(), box.bottom() - h - std::round(s * 0.1), s, h));
        }
        case Glyph::Help: {
            // A question mark: a hook over a short stem, and a dot.
            const double r = s * 0.28;
            // The centre sits weight / 2 below the circle's top, so the stroke stays inside the
            // box.
            const QPointF hookCentre(c.x(), box.top() + r + weight / 2);
            QPainterPath hook;
            hook.arcMoveTo(QRectF(hookCentre - QPointF(r, r), QSizeF(2 * r, 2 * r)), 160);
            // Starts at 160 degrees and sweeps 225 degrees clockwise around the top, ending low on
            // the right. The curve then bends in to a stem ending at 0.68 of the box height.
            hook.arcTo(QRectF(hookCentre - QPointF(r, r), QSizeF(2 * r, 2 * r)), 160, -225);
            hook.quadTo(QPointF(c.x(), hookCentre.y() + r * 1.1),
                        QPointF(c.x(), box.top() + s * 0.68));
            QPainterPath mark = strokeOf(hook, weight, Qt::FlatCap, Qt::RoundJoin);
            const double dot = std::max(weight * 1.1, 1.5);
            mark.addEllipse(QPointF(c.x(), box.bottom() - dot / 2), dot / 2 + 0.15, dot / 2 + 0.15);
            return mark;
        }
        case Glyph::ControlBox: {
            // A menu: three bars with clear gaps between them.
            const double h = std::max(1.0, std::round(weight * 0.75));
            const double step = std::floor((s - h) / 2);
            const double first = box.top() + std::floor((s - (2 * step + h)) / 2);
            QPainterPath bars;
            for (int i = 0; i < 3; ++i)
                bars.addRect(QRectF(box.left(), first + i * step, s, h));
            return bars;
        }
        // Each arrow spans the box's full width (or height) across its base and half of it from
        // base to point.
        case Glyph::ArrowUp:
            return triangle({box.left(), c.y() + s / 4}, {box.right(), c.y() + s / 4},
                            {c.x(), c.y() - s / 4});
        case Glyph::ArrowDown:
            return triangle({box.left(), c.y() - s / 4}, {box.right(), c.y() - s / 4},
                            {c.x(), c.y() + s / 4});
        case Glyph::ArrowLeft:
            return triangle({c.x() + s / 4, box.top()}, {c.x() + s / 4, box.bottom()},
                            {c.x() - s / 4, c.y()});
        case Glyph::ArrowRight:
            return triangle({c.x() - s / 4, box.top()}, {c.x() - s / 4, box.bottom()},
                            {c.x() + s / 4, c.y()});
        case Glyph::Check: {
            QPainterPath tick(QPointF(box.left() + s * 0.08, box.top() + s * 0.52));
            tick.lineTo(box.left() + s * 0.38, box.top() + s * 0.8);
            tick.lineTo(box.left() + s * 0.92, box.top() + s * 0.18);
            return strokeOf(tick, weight, Qt::FlatCap, Qt::MiterJoin);
        }
        case Glyph::Mixed: {
            const double h = std::max(2.0, std::round(weight));
            return rectPath(QRectF(box.left(), std::round(c.y() - h / 2), s, h));
        }
    }
    // Reached only by a value outside the listed enumerators; the empty path draws nothing.
    return {};
}

}  // namespace

void drawGlyph(QPainter& p, Glyph g, const QRectF& box, const QColor& colour, double weight) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(glyphPath(g, box, weight));
    p.restore();
}

// The band is the top depth fraction of bounds (depth 0.5 over 20 pixels gives 10), clipped to the
// shape, in white that fades from alphaTop to alphaBottom.
void drawGloss(QPainter& p, const QPainterPath& shape, const QRectF& bounds, int alphaTop,
               int alphaBottom, double depth) {
    const QRectF upper(bounds.left(), bounds.top(), bounds.width(), bounds.height() * depth);
    QPainterPath band;
    band.addRect(upper);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(upper, {{0.0, QColor(255, 255, 255, alphaTop)},
                                {1.0, QColor(255, 255, 255, alphaBottom)}}));
    p.drawPath(shape.intersected(band));
    p.restore();
}

}  // namespace varnel::skin::art
