/*
 * Pure geometry for the skinned window frame, computed from sizes alone without touching a widget.
 * formHitTest and titleBarHitTest place a point against the 5-pixel sizing border and return a
 * HitArea. edgesOf and cursorOf turn that HitArea into resize edges and a cursor shape. The
 * remaining functions compute the frame panel, the rounded window region, the elided caption, the
 * title-button and bar-section rectangles, and the combo arrow.
 */
#include "skin/SkinGeometry.h"

namespace varnel::skin::geometry {

HitArea formHitTest(int x, int y, int cw, int ch) {
    // Corners are tested before edges, so a point in both a top and a side strip sizes diagonally.
    // Each strip is 5 pixels: with cw 100, x > 95 gives the right strip x 96 to 99.
    if (x <= 4 && y <= 4) {
        return HitArea::TopLeft;
    }
    if (x > cw - 5 && y <= 4) {
        return HitArea::TopRight;
    }
    if (x > cw - 5 && y > ch - 5) {
        return HitArea::BottomRight;
    }
    // x < 5 is the same test as x <= 4 for integers.
    if (x < 5 && y > ch - 5) {
        return HitArea::BottomLeft;
    }
    if (x <= 4) {
        return HitArea::Left;
    }
    if (y <= 4) {
        return HitArea::Top;
    }
    if (x > cw - 5) {
        return HitArea::Right;
    }
    if (y > ch - 5) {
        return HitArea::Bottom;
    }
    return HitArea::Client;
}

HitArea titleBarHitTest(int x, int y, int formClientWidth) {
    // Only rows 0 to 4 of the bar size the window; any other row is left to the bar as client
    // area.
    if (y < 0 || y >= 5) {
        return HitArea::Client;
    }
    if (x <= 4) {
        return HitArea::TopLeft;
    }
    // The right corner uses the form's client width, so it lines up with the form's own right
    // strip.
    if (x > formClientWidth - 5) {
        return HitArea::TopRight;
    }
    return HitArea::Top;
}

Qt::Edges edgesOf(HitArea area) {
    switch (area) {
        case HitArea::Client:
            return {};
        case HitArea::Left:
            return Qt::LeftEdge;
        case HitArea::Right:
            return Qt::RightEdge;
        case HitArea::Top:
            return Qt::TopEdge;
        case HitArea::Bottom:
            return Qt::BottomEdge;
        case HitArea::TopLeft:
            return Qt::TopEdge | Qt::LeftEdge;
        case HitArea::TopRight:
            return Qt::TopEdge | Qt::RightEdge;
        case HitArea::BottomLeft:
            return Qt::BottomEdge | Qt::LeftEdge;
        case HitArea::BottomRight:
            return Qt::BottomEdge | Qt::RightEdge;
    }
    // Reached only for a value outside the enumerators; it means no edge.
    return {};
}

Qt::CursorShape cursorOf(HitArea area) {
    switch (area) {
        case HitArea::Left:
        case HitArea::Right:
            return Qt::SizeHorCursor;
        case HitArea::Top:
        case HitArea::Bottom:
            return Qt::SizeVerCursor;
        case HitArea::TopLeft:
        case HitArea::BottomRight:
            return Qt::SizeFDiagCursor;
        case HitArea::TopRight:
        case HitArea::BottomLeft:
            return Qt::SizeBDiagCursor;
        case HitArea::Client:
            break;
    }
    // Client and any value outside the enumerators get the normal arrow.
    return Qt::ArrowCursor;
}

QRect frameRect(QSize client, int borderWidth, bool titleBarVisible) {
    // A visible title bar takes the place of the top border. Example: client 200x100 and border 3
    // give QRect(3, 0, 194, 97) with the bar, and QRect(3, 3, 194, 94) without it.
    const int top = titleBarVisible ? 0 : borderWidth;
    return QRect(borderWidth, top, client.width() - 2 * borderWidth,
                 client.height() - borderWidth - top);
}

QRegion roundedTopRegion(const QRect& client, int r) {
    if (r <= 0) {
        return QRegion(client);
    }
    // half is the ellipse radius rounded down: r 8 gives 4, so the full-width part starts 4 rows
    // down and the full-height part is inset 4 columns on each side.
    const int half = r / 2;
    // The rounded rectangle with corner ellipses r x r, made square again at
    // the bottom, leaves only its two top corners cut.
    QRegion region(client.adjusted(0, half, 0, 0));
    region += QRegion(client.adjusted(half, 0, -half, 0));
    // The two r x r ellipses fill the notches that the two rectangles leave at the top corners,
    // rounding them.
    region += QRegion(QRect(client.left(), client.top(), r, r), QRegion::Ellipse);
    region += QRegion(QRect(client.right() + 1 - r, client.top(), r, r), QRegion::Ellipse);
    return region;
}

QString elideCaption(const QString& caption, int room,
                     const std::function<int(const QString&)>& width) {
    if (width(caption) <= room) {
        return caption;
    }
    const QString dots = QStringLiteral("...");
    QString rest = caption;
    // Characters are dropped one at a time from the end until text plus dots fits. If even "..."
    // alone is wider than room, rest ends empty and the result is just "...".
    while (!rest.isEmpty() && width(rest + dots) > room) {
        rest.chop(1);
    }
    return rest + dots;
}

std::vector<QRect> titleButtonRects(int barWidth, int rightOffset, int interval,
                                    const std::vector<ButtonSlot>& buttons) {
    std::vector<QRect> rects(buttons.size());
    // x starts one past barWidth + rightOffset, and each placed button moves it left by its width
    // plus interval plus 1. Example: barWidth 100, offset -2, interval 1 and a 16-wide button give
    // x = 99 - 18 = 81, so the button covers 81 to 96.
    int x = barWidth + rightOffset + 1;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ButtonSlot& b = buttons[i];
        // A skipped button keeps a null QRect and does not move x, so the next button takes its
        // place.
        if (!b.visible || b.controlBox) {
            continue;
        }
        x -= b.size.width() + interval + 1;
        rects[i] = QRect(QPoint(x, b.top), b.size);
    }
    return rects;
}

std::vector<QRect> sectionRects(int barWidth, int barHeight,
                                const std::vector<SectionSlot>& sections) {
    std::vector<QRect> rects(sections.size());
    // p is the last x used by left sections (-1 for none), and q - 1 is the first x of the right
    // sections (barWidth for none). Example: barWidth 100, a left 10 and a right 20 give left
    // 0..9, right 80..99 and client 10..79.
    int p = -1;
    int q = barWidth + 1;
    int client = -1;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionSlot& s = sections[i];
        switch (s.align) {
            case SectionAlign::Left:
                rects[i] = QRect(p + 1, 0, s.width, barHeight);
                p += s.width;
                break;
            case SectionAlign::Right:
                // A right section is placed only when barWidth - p is at least its width;
                // otherwise its rect stays null and q does not move.
                if (barWidth - p >= s.width) {
                    rects[i] = QRect(q - s.width - 1, 0, s.width, barHeight);
                    q -= s.width;
                }
                break;
            case SectionAlign::Client:
                // Only the last Client section is kept. Its rect is set after the loop, once p and
                // q are final, so sections listed after it still narrow it.
                client = static_cast<int>(i);
                break;
        }
    }
    if (client >= 0) {
        rects[client] = QRect(QPoint(p + 1, 0), QPoint(q - 2, barHeight - 1));
    }
    return rects;
}

QPolygon comboArrow(const QRect& button, int comboHeight) {
    // The top edge runs from 3 left to 3 right of the button's middle at half the combo height,
    // with the tip 3 rows lower. Example: left 80, width 17 and height 20 give (85,10), (91,10)
    // and (88,13).
    const int x = button.left() + button.width() / 2 - 3;
    const int y = comboHeight / 2;
    return QPolygon({QPoint(x, y), QPoint(x + 6, y), QPoint(x + 3, y + 3)});
}

}  // namespace varnel::skin::geometry
