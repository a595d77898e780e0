#pragma once

#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <QString>

#include <functional>
#include <vector>

// Drawing and mouse rules of the skinned frame that are pure arithmetic, so
// that they can be checked without a window.
namespace varnel::skin::geometry {

// Where a point of a sizeable frameless window grabs it.
enum class HitArea { Client, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The form's answer for client point (x, y) of a cw x ch client area: corners
// first, then edges, 5 pixels deep.
HitArea formHitTest(int x, int y, int cw, int ch);
// The title bar's answer: its top five rows size the window.
HitArea titleBarHitTest(int x, int y, int formClientWidth);
Qt::Edges edgesOf(HitArea area);
Qt::CursorShape cursorOf(HitArea area);

// The frame panel inside the form's client area.
QRect frameRect(QSize client, int borderWidth, bool titleBarVisible);

// Window region with round top corners (ellipse r x r) and square bottom ones.
QRegion roundedTopRegion(const QRect& client, int r);

// The caption as drawn into `room` pixels: whole when it fits, else cut at the
// end and followed by "...". `width` measures a text.
QString elideCaption(const QString& caption, int room,
                     const std::function<int(const QString&)>& width);

struct ButtonSlot {
    QSize size;
    int top = 0;
    bool visible = true;
    bool controlBox = false;
};
// The rectangles of the title-bar buttons, laid from the right edge in
// collection order; invisible buttons and the control box get a null rect.
std::vector<QRect> titleButtonRects(int barWidth, int rightOffset, int interval,
                                    const std::vector<ButtonSlot>& buttons);

enum class SectionAlign { Left, Right, Client };
struct SectionSlot {
    int width = 10;
    SectionAlign align = SectionAlign::Left;
};
// The x range each section covers in a bar `barWidth` wide (null when a right
// section finds no room): left ones from the left edge, right ones from the
// right edge, and the client section stretched over what is between.
std::vector<QRect> sectionRects(int barWidth, int barHeight, const std::vector<SectionSlot>& s);

// The drop-down arrow of a combo: 6 wide and 3 high, pointing down.
QPolygon comboArrow(const QRect& button, int comboHeight);

}  // namespace varnel::skin::geometry
