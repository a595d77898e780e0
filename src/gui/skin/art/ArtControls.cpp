#include "skin/art/ArtControls.h"

#include <algorithm>
#include <array>

namespace varnel::skin::art {

namespace {

QColor greyed(const QColor& c) {
    const int v = qGray(c.rgb());
    return mix(QColor(v, v, v, c.alpha()), QColor(0xf2, 0xf2, 0xf2, c.alpha()), 0.45);
}

// A raised face in the look's colours: hover tints it, pressed sinks it (dark
// at the top, lit at the bottom), disabled greys it out.
void face(QPainter& p, const Look& look, const QPainterPath& shape, State s,
          bool accented = false) {
    const QRectF b = shape.boundingRect();
    QColor top = accented ? look.accent.lighter(130) : look.faceTop;
    QColor bottom = accented ? look.accent : look.faceBottom;
    QColor outline = accented ? look.accentDark : look.outline;
    switch (s) {
        case State::Normal:
            break;
        case State::Hover:
            top = mix(top, look.hover, 0.35);
            bottom = mix(bottom, look.hover, 0.45);
            outline = mix(outline, look.hover.darker(150), 0.5);
            break;
        case State::Pressed:
            std::swap(top, bottom);
            top = top.darker(118);
            bottom = bottom.darker(104);
            outline = outline.darker(125);
            break;
        case State::Disabled:
            top = greyed(top);
            bottom = greyed(bottom);
            outline = greyed(outline).darker(115);
            break;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(b, {{0, top}, {1, bottom}}));
    p.drawPath(shape);
    if (look.ribbed) {
        p.save();
        p.setClipPath(shape, Qt::IntersectClip);
        paintRows(p, b, [](double, int row) {
            return row % 2 == 0 ? QColor(255, 255, 255, 70) : QColor(0, 0, 0, 6);
        });
        p.restore();
    }
    if (look.glossy && s != State::Pressed)
        drawGloss(p, shape, b, s == State::Disabled ? 70 : 170, 30, 0.5);
    else if (s != State::Pressed)
        drawGloss(p, shape, b, 60, 0, 0.35);
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}

State stateOf(int index) {
    static constexpr std::array states{State::Normal, State::Hover, State::Pressed,
                                       State::Disabled};
    return states[index % 4];
}

QColor glyphInk(const Look& look, State s) {
    return s == State::Disabled ? QColor(0xa8, 0xa8, 0xa8) : look.glyph;
}

}  // namespace

void pushButton(QPainter& p, const Look& look, const QRectF& r, int frame) {
    // Frames: normal, hover, pressed, disabled, default (the button Enter presses).
    const bool isDefault = frame == 4;
    const State s = isDefault ? State::Normal : stateOf(frame);
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    face(p, look, roundedBox(box, look.radius), s);
    if (isDefault) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(withAlpha(look.accent, 200), 1));
        p.drawPath(roundedBox(box.adjusted(1, 1, -1, -1), std::max(0.0, look.radius - 1)));
        p.restore();
    }
}

void checkBox(QPainter& p, const Look& look, const QRectF& r, int frame) {
    // Frames: unchecked, checked, mixed, each normal, hover, pressed, disabled.
    const State s = stateOf(frame);
    const int mark = frame / 4;
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    face(p, look, roundedBox(box, std::min(look.radius, 2.5)), s, mark != 0 && look.glossy);
    const QColor ink = s == State::Disabled         ? QColor(0xa0, 0xa0, 0xa0)
                       : (mark != 0 && look.glossy) ? QColor(Qt::white)
                                                    : look.accentDark;
    if (mark == 1)
        drawGlyph(p, Glyph::Check, centredBox(r, 9).translated(0, 0.5), ink, 2);
    else if (mark == 2)
        drawGlyph(p, Glyph::Mixed, centredBox(r, 7), ink, 2);
}

void radioButton(QPainter& p, const Look& look, const QRectF& r, int frame) {
    // Frames: unchecked, checked, each normal, hover, pressed, disabled.
    const State s = stateOf(frame);
    const bool on = frame >= 4;
    QPainterPath ring;
    ring.addEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    face(p, look, ring, s, on && look.glossy);
    if (on) {
        const QColor dot = s == State::Disabled ? QColor(0xa0, 0xa0, 0xa0)
                           : look.glossy        ? QColor(Qt::white)
                                                : look.accentDark;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(r.center(), 2.5, 2.5);
        p.restore();
    }
}

void checkListBox(QPainter& p, const Look& look, const QRectF& r, int frame) {
    // Frames: unchecked, checked, mixed, then the same three disabled.
    checkBox(p, look, r, (frame % 3) * 4 + (frame >= 3 ? 3 : 0));
}

void progressBar(QPainter& p, const Look& look, const QRectF& r, int frame) {
    // Frames: the empty track, the filled part. Both stretch between 3-pixel ends.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    if (frame == 0) {
        p.setPen(QPen(look.outline, 1));
        p.setBrush(vertical(
            box,
            {{0, look.groove.darker(112)}, {0.3, look.groove}, {1, look.groove.lighter(104)}}));
        p.drawRoundedRect(box, 2, 2);
    } else {
        const QRectF fill = box.adjusted(1, 1, -1, -1);
        p.setPen(QPen(look.accentDark, 1));
        p.setBrush(vertical(
            fill,
            {{0, look.accent.lighter(140)}, {0.5, look.accent}, {1, look.accent.darker(115)}}));
        p.drawRoundedRect(fill, 1.5, 1.5);
        drawGloss(p, roundedBox(fill.adjusted(0.5, 0.5, -0.5, -0.5), 1), fill,
                  look.glossy ? 170 : 110, 10, 0.5);
        // Fine stripes across the fill read as motion even when still.
        p.setClipRect(fill.adjusted(1, 1, -1, -1));
        p.setPen(QPen(QColor(255, 255, 255, 40), 2));
        for (double x = fill.left() - fill.height(); x < fill.right(); x += 6)
            p.drawLine(QPointF(x, fill.bottom()), QPointF(x + fill.height(), fill.top()));
    }
    p.restore();
}

void trackBar(QPainter& p, const Look& look, const QRectF& r) {
    // The groove, stretched between 3-pixel ends.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(look.outline, 1));
    p.setBrush(vertical(box, {{0, look.groove.darker(125)}, {1, look.groove.lighter(106)}}));
    p.drawRoundedRect(box, 2, 2);
    p.restore();
}

void trackSlider(QPainter& p, const Look& look, const QRectF& r, int frame, bool vertical) {
    // Frames: normal, hover, pressed, disabled. A thumb with a pointed end
    // towards the ticks (down, or right for a vertical track).
    const State s = stateOf(frame);
    const QRectF b = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath thumb;
    if (!vertical) {
        const double tip = b.bottom() - b.width() / 2;
        thumb.moveTo(b.left() + 1, b.top());
        thumb.lineTo(b.right() - 1, b.top());
        thumb.quadTo(b.right(), b.top(), b.right(), b.top() + 1);
        thumb.lineTo(b.right(), tip);
        thumb.lineTo(b.center().x(), b.bottom());
        thumb.lineTo(b.left(), tip);
        thumb.lineTo(b.left(), b.top() + 1);
        thumb.quadTo(b.left(), b.top(), b.left() + 1, b.top());
    } else {
        const double tip = b.right() - b.height() / 2;
        thumb.moveTo(b.left(), b.top() + 1);
        thumb.quadTo(b.left(), b.top(), b.left() + 1, b.top());
        thumb.lineTo(tip, b.top());
        thumb.lineTo(b.right(), b.center().y());
        thumb.lineTo(tip, b.bottom());
        thumb.lineTo(b.left() + 1, b.bottom());
        thumb.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - 1);
    }
    thumb.closeSubpath();
    face(p, look, thumb, s);
    // Grip lines across the thumb.
    p.save();
    const QColor grip =
        withAlpha(s == State::Disabled ? QColor(0xb0, 0xb0, 0xb0) : look.outline, 150);
    const QPointF c = vertical
                          ? QPointF(b.left() + (b.width() - b.height() / 2) / 2, b.center().y())
                          : QPointF(b.center().x(), b.top() + (b.height() - b.width() / 2) / 2);
    for (int i = -1; i <= 1; ++i) {
        if (vertical)
            p.fillRect(QRectF(std::floor(c.x()) + i * 2, b.top() + 3, 1, b.height() - 5), grip);
        else
            p.fillRect(QRectF(b.left() + 3, std::floor(c.y()) + i * 2, b.width() - 5, 1), grip);
    }
    p.restore();
}

void scrollBarButton(QPainter& p, const Look& look, const QRectF& r, int frame) {
    // Frames: up, down, left, right, each normal, hover, pressed, disabled.
    static constexpr std::array arrows{Glyph::ArrowUp, Glyph::ArrowDown, Glyph::ArrowLeft,
                                       Glyph::ArrowRight};
    const State s = stateOf(frame);
    face(p, look, roundedBox(r.adjusted(0.5, 0.5, -0.5, -0.5), std::min(look.radius, 2.0)), s);
    drawGlyph(p, arrows[frame / 4],
              centredBox(r, 8).translated(s == State::Pressed ? QPointF(0.5, 0.5) : QPointF()),
              glyphInk(look, s), 1);
}

void scrollBarThumb(QPainter& p, const Look& look, const QRectF& r, int frame) {
    // Frames: vertical normal, hover, pressed, horizontal normal, hover, pressed.
    // The ends (4 pixels) stay, the middle stretches; the grip sits in the centre.
    const bool horizontal = frame >= 3;
    const State s = stateOf(frame % 3);
    const QRectF box =
        horizontal ? r.adjusted(0.5, 1.5, -0.5, -1.5) : r.adjusted(1.5, 0.5, -1.5, -0.5);
    face(p, look, roundedBox(box, std::min(look.radius + 1, 4.0)), s, false);
    const QColor grip = withAlpha(look.outline, 140);
    const QPointF c = r.center();
    for (int i = -1; i <= 1; ++i) {
        if (horizontal)
            p.fillRect(QRectF(std::floor(c.x()) + i * 2, r.top() + 5, 1, r.height() - 10), grip);
        else
            p.fillRect(QRectF(r.left() + 5, std::floor(c.y()) + i * 2, r.width() - 10, 1), grip);
    }
}

void scrollButton(QPainter& p, const Look& look, const QRectF& r, int frame) {
    // Frames: up, down, left, right, each normal, hover, pressed. Flat until
    // the mouse comes, as the scrollers of a long menu or tool bar.
    static constexpr std::array arrows{Glyph::ArrowUp, Glyph::ArrowDown, Glyph::ArrowLeft,
                                       Glyph::ArrowRight};
    const State s = stateOf(frame % 3);
    if (s != State::Normal)
        face(p, look, roundedBox(r.adjusted(0.5, 0.5, -0.5, -0.5), 2), s);
    drawGlyph(p, arrows[frame / 3], centredBox(r, 6), glyphInk(look, s), 1);
}

void tab(QPainter& p, const Look& look, const QRectF& r, int frame) {
    // Frames: normal, hover, selected, disabled. Rounded on top, open at the
    // bottom where the tab meets its page; the sides stretch between 4-pixel ends.
    const State s = frame == 2 ? State::Normal : stateOf(frame);
    const bool selected = frame == 2;
    const QRectF b = r.adjusted(0.5, selected ? 0.5 : 2.5, -0.5, 0.5);
    QPainterPath shape;
    const double rad = std::min(look.radius + 1, 4.0);
    shape.moveTo(b.left(), b.bottom());
    shape.lineTo(b.left(), b.top() + rad);
    shape.quadTo(b.left(), b.top(), b.left() + rad, b.top());
    shape.lineTo(b.right() - rad, b.top());
    shape.quadTo(b.right(), b.top(), b.right(), b.top() + rad);
    shape.lineTo(b.right(), b.bottom());
    face(p, look, shape, s);
    if (selected) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(look.accent, 2));
        p.drawLine(QPointF(b.left() + 2, b.top() + 1.5), QPointF(b.right() - 2, b.top() + 1.5));
        p.restore();
    }
}

void tabLine(QPainter& p, const Look& look, const QRectF& r) {
    // The edge of the page under the tabs: a hairline in the outline colour,
    // a lit line, then the page's light top.
    const QColor outline = look.outline;
    const QColor page = look.faceTop;
    paintRows(p, r, [&](double, int row) {
        if (row == 0)
            return outline;
        if (row == 1)
            return mix(page, QColor(Qt::white), 0.7);
        return mix(page, look.faceBottom, 0.15 * row / (r.height() * deviceScale(p)));
    });
}

void sideChannelHandle(QPainter& p, const Look& look, const QRectF& r, int frame) {
    // Frames: normal, hover, pressed. A tall grip with a row of dots and an
    // arrow that tells which way the channel opens.
    const State s = stateOf(frame);
    face(p, look, roundedBox(r.adjusted(0.5, 0.5, -0.5, -0.5), 2), s);
    const QColor ink = glyphInk(look, s);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        const QPointF dot(r.center().x(), r.top() + 6 + i * 3);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(dot + QPointF(0.5, 0.5), 0.9, 0.9);
        p.setBrush(withAlpha(ink, 170));
        p.drawEllipse(dot, 0.9, 0.9);
    }
    p.restore();
    drawGlyph(p, Glyph::ArrowRight, QRectF(r.center().x() - 2.5, r.bottom() - 14, 5, 7), ink, 1);
}

void sideChannelBar(QPainter& p, const Look& look, const QRectF& r) {
    // The channel's background, stretched: a shaded band with a lit edge.
    QLinearGradient across(r.topLeft(), r.topRight());
    across.setColorAt(0, look.faceBottom);
    across.setColorAt(1, look.faceTop);
    p.fillRect(r, across);
    p.fillRect(QRectF(r.right() - 1, r.top(), 1, r.height()), look.outline);
    p.fillRect(QRectF(r.left(), r.top(), 1, r.height()), QColor(255, 255, 255, 160));
}

}  // namespace varnel::skin::art
