// The default skin, drawn with QPainter so that every picture is source a
// reviewer can read and each comes out sharp at both resolutions.
#include "DefaultSkin.h"

#include "base/Version.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

namespace varnel::skingen {
namespace {

// The face size in logical pixels. It is written to skin.ini as the form's size and as its minimum
// width.
constexpr int kWidth = 522;
constexpr int kHeight = 419;
// The header holds the title bar and the menu row. The menu buttons sit at y 34 with height 30, so
// they end at this line.
constexpr int kHeaderHeight = 64;
constexpr int kTitleBottom = 32;
// The description writes "outline = round 10" as a literal, so this radius and that line have to
// change together.
constexpr qreal kCornerRadius = 10;
// The background's column and row that stretch with the window: both run
// through the list, where the face is plain.
constexpr int kStretchX = 300;
constexpr int kStretchY = 200;
// The tool column beside the list.
constexpr QRect kToolPanel(466, 99, 44, 206);
// Moving up with the window's bottom, the tool panel stops short of the header.
constexpr int kMinHeight = kHeight - (kToolPanel.top() - kHeaderHeight);

// Palette: a dark header over a light working area, one blue accent.
const QColor kHeaderTop("#1a2030");
const QColor kHeaderBottom("#232b3e");
// kBody, kPanel, kBorder and kAccent are also written into skin.ini as the program's window
// colours, so changing them affects more than the pictures.
const QColor kBody("#f3f5f9");
const QColor kPanel("#e8ecf2");
const QColor kBorder("#cdd5e0");
const QColor kInk("#334155");
const QColor kInkStrong("#0f172a");
const QColor kInkMuted("#94a3b8");
const QColor kHeaderInk("#c8d1de");
const QColor kAccent("#2563eb");
const QColor kAccentLight("#3b82f6");

// The enumerators' order must match kStateNames: defaultSkinEntries turns the loop index into a
// State by cast.
enum class State { Normal, Hover, Pressed, Disabled };
// These names appear both in the picture file names and as the state keys in skin.ini.
const char* const kStateNames[] = {"normal", "hover", "pressed", "disabled"};

using Icon = std::function<void(QPainter&)>;  // draws into a 20 x 20 box

// One clickable object on the face, with its rectangle in logical face coordinates. `name` serves
// as both the skin.ini object name and the picture file prefix, and `tooltip` is written as the
// accessible name too. Menu items have no icon, and icon-only buttons have no text.
struct Button {
    const char* name;
    int x, y, w, h;
    const char* tooltip;
    // `look` picks the branch in drawButton and, for Minimize and Close, the object kind written
    // to skin.ini.
    enum Look { Tool, Field, Menu, Primary, Secondary, Minimize, Close } look;
    const char* text;  // menu and text buttons
    Icon icon;
};

using Bytes = std::vector<std::uint8_t>;

// Round caps and joins keep the thin strokes soft at the ends and corners.
QPen iconPen(const QColor& colour, qreal width = 1.6) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Icons, each in a 20 x 20 box with the pen set by the caller.
void documentShape(QPainter& p) {
    QPainterPath path;
    path.moveTo(5, 2.5);
    path.lineTo(11.5, 2.5);
    path.lineTo(15.5, 6.5);
    path.lineTo(15.5, 17.5);
    path.lineTo(5, 17.5);
    path.closeSubpath();
    p.drawPath(path);
    // The crease of the folded corner is drawn over the cut-off corner of the outline.
    p.drawPolyline(QPolygonF({{11.5, 2.5}, {11.5, 6.5}, {15.5, 6.5}}));
}
void iconAdd(QPainter& p) {
    documentShape(p);
    p.drawLine(QPointF(10.25, 9.25), QPointF(10.25, 14.75));
    p.drawLine(QPointF(7.5, 12), QPointF(13, 12));
}
void iconRemove(QPainter& p) {
    documentShape(p);
    p.drawLine(QPointF(7.5, 12), QPointF(13, 12));
}
void iconClear(QPainter& p) {
    p.drawLine(QPointF(3.5, 5.5), QPointF(16.5, 5.5));
    p.drawPolyline(QPolygonF({{7.5, 5.5}, {8, 3}, {12, 3}, {12.5, 5.5}}));
    QPainterPath body;
    body.moveTo(5.5, 5.5);
    body.lineTo(6.5, 17);
    body.lineTo(13.5, 17);
    body.lineTo(14.5, 5.5);
    p.drawPath(body);
    p.drawLine(QPointF(8.6, 8.5), QPointF(8.8, 14));
    p.drawLine(QPointF(11.4, 8.5), QPointF(11.2, 14));
}
void iconTag(QPainter& p) {
    QPainterPath path;
    path.moveTo(3, 3.5);
    path.lineTo(10, 3.5);
    path.lineTo(17, 10.5);
    path.lineTo(10.5, 17);
    path.lineTo(3, 10);
    path.closeSubpath();
    p.drawPath(path);
    p.drawEllipse(QPointF(6.8, 7.2), 1.3, 1.3);
}
void iconHelp(QPainter& p) {
    p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
    QPainterPath q;
    q.moveTo(7.6, 8);
    q.cubicTo(7.6, 5.2, 12.6, 5.2, 12.6, 8);
    q.cubicTo(12.6, 9.8, 10.1, 9.9, 10.1, 11.8);
    p.drawPath(q);
    // save and restore keep the filled dot's brush and empty pen from affecting strokes drawn
    // afterwards.
    p.save();
    p.setBrush(p.pen().color());
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(10.1, 14.4), 1.05, 1.05);
    p.restore();
}
void iconFolder(QPainter& p) {
    QPainterPath path;
    path.moveTo(2.5, 5);
    path.lineTo(7.5, 5);
    path.lineTo(9.5, 7);
    path.lineTo(17.5, 7);
    path.lineTo(17.5, 15.5);
    path.lineTo(2.5, 15.5);
    path.closeSubpath();
    p.drawPath(path);
}
void iconAddFolder(QPainter& p) {
    iconFolder(p);
    p.drawLine(QPointF(10, 8.75), QPointF(10, 13.75));
    p.drawLine(QPointF(7.5, 11.25), QPointF(12.5, 11.25));
}
void iconOpen(QPainter& p) {
    p.drawPolyline(QPolygonF({{9, 4}, {4, 4}, {4, 16}, {16, 16}, {16, 11}}));
    p.drawLine(QPointF(9.5, 10.5), QPointF(16, 4));
    p.drawPolyline(QPolygonF({{11.5, 4}, {16, 4}, {16, 8.5}}));
}
void iconPlay(QPainter& p) {
    // The triangle is filled in the pen colour. restore puts back the empty brush that drawIcon
    // set.
    p.save();
    p.setBrush(p.pen().color());
    QPainterPath path;
    path.moveTo(6.5, 4.5);
    path.lineTo(15.5, 10);
    path.lineTo(6.5, 15.5);
    path.closeSubpath();
    p.drawPath(path);
    p.restore();
}
void iconStop(QPainter& p) {
    p.save();
    p.setBrush(p.pen().color());
    p.drawRoundedRect(QRectF(5.5, 5.5, 9, 9), 1.5, 1.5);
    p.restore();
}
void iconMinimize(QPainter& p) {
    p.drawLine(QPointF(5.5, 10.5), QPointF(14.5, 10.5));
}
void iconClose(QPainter& p) {
    p.drawLine(QPointF(6, 6), QPointF(14, 14));
    p.drawLine(QPointF(14, 6), QPointF(6, 14));
}

// Where everything sits. The list, combo and edit are slots the main window
// fills with its own widgets.
const std::vector<Button>& buttons() {
    // The tool buttons at x 472 lie wholly inside kToolPanel, 466..509 by 99..304, so anchorOf
    // gives each of them "right bottom" by containment. The gap between b_Clear, ending at y 231,
    // and b_id3, starting at y 239, leaves room for the panel's divider at 235.5.
    static const std::vector<Button> list = {
        {"file", 12, 34, 38, 30, "File menu", Button::Menu, "File", nullptr},
        {"Action", 52, 34, 78, 30, "Action menu", Button::Menu, "Action", nullptr},
        {"Settings", 132, 34, 98, 30, "Settings", Button::Menu, "Settings", nullptr},
        {"Help", 232, 34, 58, 30, "Help menu", Button::Menu, "Help", nullptr},
        {"minimize", 458, 5, 26, 22, "Minimize", Button::Minimize, nullptr, iconMinimize},
        {"close", 488, 5, 26, 22, "Close", Button::Close, nullptr, iconClose},
        {"b_Add", 472, 100, 32, 32, "Add files", Button::Tool, nullptr, iconAdd},
        {"b_AddFolder", 472, 133, 32, 32, "Add a folder's files", Button::Tool, nullptr,
         iconAddFolder},
        {"b_Remove", 472, 166, 32, 32, "Remove selected", Button::Tool, nullptr, iconRemove},
        {"b_Clear", 472, 199, 32, 32, "Clear the list", Button::Tool, nullptr, iconClear},
        {"b_id3", 472, 239, 32, 32, "Edit tags", Button::Tool, nullptr, iconTag},
        {"Helpp", 472, 272, 32, 32, "Help", Button::Tool, nullptr, iconHelp},
        {"b_dir", 454, 314, 24, 24, "Choose the output folder", Button::Field, nullptr, iconFolder},
        {"b_Open", 482, 314, 24, 24, "Open the output folder", Button::Field, nullptr, iconOpen},
        {"b_Stop", 296, 376, 92, 32, "Stop converting", Button::Secondary, "Stop", iconStop},
        {"b_Convert", 394, 376, 112, 32, "Convert all files", Button::Primary, "Convert", iconPlay},
    };
    return list;
}

// The family matches "font = DejaVu Sans" in skin.ini. With hinting off, the glyph outlines scale
// the same way at 1x and 2x.
QFont uiFont(int pixelSize, bool bold = false) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The canvas is sized in device pixels. It starts transparent, so anything not painted, such as
// the corners outside the rounded outline, stays clear.
QImage canvas(int w, int h, int scale) {
    QImage image(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter& p, int scale) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // After this scale, all drawing code uses logical coordinates, and each picture is drawn once
    // per scale.
    p.scale(scale, scale);
}

// Maps the icon's 20 x 20 design box onto `box`, and divides the pen by the same factor so the
// stroke keeps `pen` logical pixels. For a 14 px box the scale is 0.7, the pen becomes 2.0 in icon
// units, and it shows as 1.4.
void drawIcon(QPainter& p, const Icon& icon, const QRectF& box, const QColor& colour,
              qreal pen = 1.6) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 20.0, box.height() / 20.0);
    p.setPen(iconPen(colour, pen * 20.0 / box.width()));
    p.setBrush(Qt::NoBrush);
    icon(p);
    p.restore();
}

void drawLogo(QPainter& p, const QRectF& box) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, QColor("#38bdf8"));
    g.setColorAt(1, QColor("#6366f1"));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, 4.5, 4.5);
    // A short waveform: the product turns sound into sound.
    p.setPen(iconPen(Qt::white, 1.7));
    const qreal cx = box.center().x();
    const qreal cy = box.center().y();
    // Five bars stand 3 px apart, with the middle bar on the box's centre.
    const qreal heights[] = {3, 7, 10, 6, 3.5};
    for (int i = 0; i < 5; ++i) {
        const qreal x = cx + (i - 2) * 3.0;
        p.drawLine(QPointF(x, cy - heights[i] / 2), QPointF(x, cy + heights[i] / 2));
    }
}

// The whole window background. Everything up to the final outline is clipped to the rounded window
// shape, so the fills stop at the corners.
QImage drawFace(int scale) {
    QImage image = canvas(kWidth, kHeight, scale);
    QPainter p(&image);
    prepare(p, scale);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, kWidth, kHeight), kCornerRadius, kCornerRadius);
    p.setClipPath(outline);

    p.fillRect(QRectF(0, 0, kWidth, kHeight), kBody);
    QLinearGradient header(0, 0, 0, kHeaderHeight);
    header.setColorAt(0, kHeaderTop);
    header.setColorAt(1, kHeaderBottom);
    p.fillRect(QRectF(0, 0, kWidth, kHeaderHeight), header);
    // A faint line splits the title bar from the menu row at y 32.
    p.fillRect(QRectF(0, kTitleBottom, kWidth, 1), QColor(255, 255, 255, 14));
    p.fillRect(QRectF(0, kHeaderHeight - 1, kWidth, 1), QColor("#0e1320"));
    // The logo ends at x 30, before the title text, which skin.ini indents by 38.
    drawLogo(p, QRectF(12, 7, 18, 18));

    // The list's frame; the list itself lies inside it.
    p.setPen(QPen(kBorder, 1));
    p.setBrush(Qt::white);
    // Half-pixel coordinates put the 1 px pen on whole pixels. The frame, 13.5..458.5 by
    // 99.5..301.5, encloses the lv slot at 14, 100, 444 x 201.
    p.drawRoundedRect(QRectF(13.5, 99.5, 445, 202), 3, 3);
    // The side tool panel is a picture of its own (drawToolPanel): it moves
    // with its buttons when the window changes size.

    // A hairline between the list area and the controls under it.
    p.fillRect(QRectF(14, 304.5 - 0.5, 492, 1), QColor("#e1e6ee"));
    // The frames of the format combo and folder edit slots are the widgets'
    // own; the progress bar's track is ours.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#e2e7ef"));
    // This track has the same rectangle as the pb object, so the progress picture lies exactly
    // over it.
    p.drawRoundedRect(QRectF(14, 356, 437, 8), 4, 4);

    // A hairline around the whole window so it stands off any background.
    p.setClipping(false);
    p.setPen(QPen(QColor(8, 12, 20, 200), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1), kCornerRadius - 0.5,
                      kCornerRadius - 0.5);
    return image;
}

// The panel picture has the panel's own size, and its coordinates are relative to the panel's top
// left.
QImage drawToolPanel(int scale) {
    const QRect& panel = kToolPanel;
    QImage image = canvas(panel.width(), panel.height(), scale);
    QPainter p(&image);
    prepare(p, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(0, 0, panel.width(), panel.height()), 8, 8);
    p.setPen(QPen(QColor("#cfd7e2"), 1));
    // Adding and removing above the line, the row's tags and help below it.
    const qreal y = 235.5 - panel.top();
    p.drawLine(QPointF(10, y), QPointF(34, y));
    return image;
}

// The full bar, the same 437 x 8 as the pb object and its track.
QImage drawProgress(int scale) {
    QImage image = canvas(437, 8, scale);
    QPainter p(&image);
    prepare(p, scale);
    QLinearGradient g(0, 0, 437, 0);
    g.setColorAt(0, QColor("#38bdf8"));
    g.setColorAt(1, QColor("#4f46e5"));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, 437, 8), 4, 4);
    return image;
}

// Draws one picture for one look and one state. Hover and pressed use the same shapes, with
// pressed drawn darker or more opaque.
QImage drawButton(const Button& b, State state, int scale) {
    QImage image = canvas(b.w, b.h, scale);
    QPainter p(&image);
    prepare(p, scale);
    const QRectF box(0, 0, b.w, b.h);
    const bool hover = state == State::Hover;
    const bool pressed = state == State::Pressed;
    const bool disabled = state == State::Disabled;
    // Pressed pictures sink by half a pixel: the eye reads it as a push.
    const qreal sink = pressed ? 0.5 : 0.0;

    switch (b.look) {
        case Button::Menu: {
            const QFont font = uiFont(12);
            const QString text = QString::fromUtf8(b.text);
            if (hover || pressed) {
                // The highlight hugs the word; the whole item still takes clicks.
                const qreal pill =
                    std::min<qreal>(b.w, QFontMetricsF(font).horizontalAdvance(text) + 22);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, pressed ? 40 : 24));
                // The pill is centred across the item, with a 3 px inset at the top and the
                // bottom.
                p.drawRoundedRect(QRectF((b.w - pill) / 2, 3, pill, b.h - 6), 6, 6);
            }
            p.setFont(font);
            p.setPen(disabled             ? QColor("#64748b")
                     : (hover || pressed) ? QColor(Qt::white)
                                          : kHeaderInk);
            p.drawText(box.translated(0, sink), Qt::AlignCenter, text);
            break;
        }
        case Button::Minimize:
        case Button::Close: {
            const bool close = b.look == Button::Close;
            if (hover || pressed) {
                p.setPen(Qt::NoPen);
                // The close button turns red, and minimize gets a faint white wash.
                p.setBrush(close ? QColor(pressed ? "#be123c" : "#e11d48")
                                 : QColor(255, 255, 255, pressed ? 44 : 26));
                p.drawRoundedRect(box, 5, 5);
            }
            const QColor ink = (hover || pressed) ? QColor(Qt::white) : kHeaderInk;
            const qreal side = 14;
            drawIcon(p, b.icon, QRectF((b.w - side) / 2, (b.h - side) / 2 + sink, side, side), ink,
                     1.4);
            break;
        }
        case Button::Tool: {
            if (hover || pressed) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(pressed ? "#c3cedd" : "#d6dee9"));
                // A 1 px inset keeps the highlight clear of neighbouring tool buttons, which are
                // spaced 1 px apart.
                p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
            }
            const QColor ink = disabled ? kInkMuted : (hover || pressed) ? kInkStrong : kInk;
            drawIcon(p, b.icon, QRectF((b.w - 20) / 2.0, (b.h - 20) / 2.0 + sink, 20, 20), ink);
            break;
        }
        case Button::Field: {
            p.setPen(QPen(disabled ? QColor("#dde3eb") : kBorder, 1));
            p.setBrush(pressed ? QColor("#dce3ec") : hover ? QColor("#eef2f7") : QColor(Qt::white));
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            const QColor ink = disabled ? kInkMuted : (hover || pressed) ? kInkStrong : kInk;
            drawIcon(p, b.icon, QRectF(4, 4 + sink, 16, 16), ink, 1.4);
            break;
        }
        case Button::Primary:
        case Button::Secondary: {
            const bool primary = b.look == Button::Primary;
            QColor fill;
            QColor ink;
            QColor iconInk;
            // The primary button has no border; the secondary one gets a 1 px border that turns
            // pink on hover and press.
            QPen border = Qt::NoPen;
            if (primary) {
                fill = disabled  ? QColor("#9db9ee")
                       : pressed ? QColor("#1d4ed8")
                       : hover   ? kAccentLight
                                 : kAccent;
                ink = Qt::white;
                iconInk = Qt::white;
            } else {
                fill = pressed ? QColor("#fde2e2") : hover ? QColor("#fff1f1") : QColor(Qt::white);
                border = QPen(hover || pressed ? QColor("#f5a3a3") : kBorder, 1);
                ink = disabled ? kInkMuted : QColor("#1e293b");
                iconInk = disabled ? kInkMuted : QColor("#dc2626");
            }
            // Pressed and disabled primary buttons get no shadow, so a press looks like the button
            // settling down.
            if (primary && !pressed && !disabled) {
                // A soft shadow lifts the one button that starts the work.
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(37, 99, 235, 40));
                // The shadow is the box moved 2 px down. The face below is drawn 1.5 px short at
                // the bottom, so the shadow's lower edge shows beneath it.
                p.drawRoundedRect(box.adjusted(1, 2, -1, 0), 7, 7);
            }
            p.setPen(border);
            p.setBrush(fill);
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, primary ? -1.5 : -0.5), 7, 7);

            const QFont font = uiFont(12, true);
            const QString text = QString::fromUtf8(b.text);
            const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
            const qreal iconSide = 16;
            const qreal gap = 6;
            // The icon, the gap and the word are centred together. For Convert, at 112 px wide,
            // left = (112 - 22 - textWidth) / 2.
            const qreal left = (b.w - (iconSide + gap + textWidth)) / 2;
            // A primary button is centred in its height minus the 1 px strip kept for the shadow.
            const qreal top = (b.h - (primary ? 1 : 0) - iconSide) / 2 + sink;
            drawIcon(p, b.icon, QRectF(left, top, iconSide, iconSide), iconInk, 1.4);
            p.setFont(font);
            p.setPen(ink);
            // The text box is 2 px wider than the measured width, so the word does not meet the
            // box's edge.
            p.drawText(QRectF(left + iconSide + gap, sink, textWidth + 2, b.h - (primary ? 1 : 0)),
                       Qt::AlignLeft | Qt::AlignVCenter, text);
            break;
        }
    }
    return image;
}

// Encodes the image as PNG into an in-memory buffer and copies the bytes out. The result of save
// is not checked.
Bytes png(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(data.begin(), data.end());
}

void addPicture(std::map<std::string, Bytes>& entries, const std::string& name,
                const std::function<QImage(int)>& draw) {
    entries[name + ".png"] = png(draw(1));
    entries[name + "@2x.png"] = png(draw(2));
}

// A static text object. It goes into skin.ini only, and no picture is drawn for it.
struct Label {
    const char* name;
    int x, y, w, h;
    const char* text;
    int size;
    const char* colour;
    bool bold;
    const char* align;
};

// A middle dot between thin spaces.
#define kDot "\xE2\x80\x89\xC2\xB7\xE2\x80\x89"

// The heading and the hint share the row from y 66 to 100, between the header and the list frame.
const std::vector<Label>& labels() {
    static const std::vector<Label> list = {
        {"heading", 14, 66, 200, 34, "Files to convert", 13, "#1e293b", true, "left"},
        {"hint", 214, 66, 244, 34, "Drop audio and video files on the list", 11, "#8a96a8", false,
         "right"},
        {"lbl_format", 14, 314, 48, 24, "Format", 12, "#475569", false, "left"},
        {"lbl_output", 162, 314, 90, 24, "Output folder", 12, "#475569", false, "left"},
        {"lbl_formats", 14, 376, 270, 32,
         // Thin spaces around the dots, so that all eight fit beside the buttons.
         "MP3" kDot "WAV" kDot "WMA" kDot "OGG" kDot "RM" kDot "FLAC" kDot "Opus" kDot "M4A", 11,
         "#94a3b8", false, "left"},
    };
    return list;
}
#undef kDot

// How each object follows the window as it changes size: the list takes the
// room, the title bar and the folder box grow with the width, and what lies
// beside or under the list keeps to the right and bottom edges. An object not
// named here stays at its place from the top left.
std::string anchorOf(const std::string& name, const QRect& rect) {
    // The keys must match the object names written by description. A misspelt key silently falls
    // through to the other cases.
    static const std::map<std::string, std::string> anchors = {
        {"title", "left top right"},     {"minimize", "top right"},
        {"close", "top right"},          {"hint", "top right"},
        {"lv", "left top right bottom"}, {"lbl_format", "left bottom"},
        {"scmb", "left bottom"},         {"lbl_output", "left bottom"},
        {"ed_dir", "left right bottom"}, {"b_dir", "right bottom"},
        {"b_Open", "right bottom"},      {"pb", "left right bottom"},
        {"pbpos", "right bottom"},       {"lbl_formats", "left bottom"},
        {"b_Stop", "right bottom"},      {"b_Convert", "right bottom"},
    };
    if (const auto it = anchors.find(name); it != anchors.end()) {
        return it->second;
    }
    // The tool panel and every button on it move together.
    if (kToolPanel.contains(rect)) {
        return "right bottom";
    }
    // An empty string makes writeAnchor emit no anchor line, so the object keeps its place from
    // the top left.
    return {};
}

void writeAnchor(std::ostream& out, const std::string& name, const QRect& rect) {
    const std::string anchor = anchorOf(name, rect);
    if (!anchor.empty()) {
        out << "anchor = " << anchor << "\n";
    }
}

// Builds skin.ini in this order: [skin], the form, the title, the tool panel, the labels, the
// slots and progress, then one section per button.
std::string description() {
    std::ostringstream out;
    out << "varnel-skin 1\n"
           "# The default skin of Varnel. Made by skingen from its drawing code;\n"
           "# see docs/skin-format.md for what each key means.\n\n"
           "[skin]\n"
           "name = Varnel\n"
           "font = DejaVu Sans\n"
           "label-font-size = 12\n"
           "label-colour = #1e293b\n"
           "# The program's own windows: dialogs, lists, boxes.\n"
        << "window-colour = " << kBody.name().toStdString() << "\n"
        << "field-colour = #ffffff\n"
        << "text-colour = #1e293b\n"
        << "accent-colour = " << kAccent.name().toStdString() << "\n"
        << "border-colour = " << kBorder.name().toStdString() << "\n"
        << "header-colour = " << kPanel.name().toStdString() << "\n"
        << "spacing = 8\n\n"
        << "[form Varnel]\n"
        << "size = " << kWidth << " " << kHeight << "\n"
        << "background = face.png\n"
           "outline = round 10\n"
           "# The window grows and shrinks through the list.\n"
        << "stretch = " << kStretchX << " " << kStretchY << "\n"
        << "min-size = " << kWidth << " " << kMinHeight
        << "\n\n"
           "# Dragging the title area moves the window.\n"
           "[object title]\n"
           "kind = title\n"
           "rect = 0 0 454 32\n"
           "text = Varnel V" VARNEL_VERSION
           "\n"
           "indent = 38\n"
           "font-size = 13\n"
           "weight = bold\n"
           "colour = #f1f5f9\n";
    // This rectangle repeats the literal "rect = 0 0 454 32" written just above, so the two must
    // stay in step.
    writeAnchor(out, "title", QRect(0, 0, 454, 32));
    out << "\n[object tools]\nkind = label\n"
        << "rect = " << kToolPanel.x() << " " << kToolPanel.y() << " " << kToolPanel.width() << " "
        << kToolPanel.height() << "\nimage = panel.png\n";
    writeAnchor(out, "tools", kToolPanel);
    out << "\n";
    for (const Label& l : labels()) {
        out << "[object " << l.name << "]\n"
            << "kind = label\n"
            << "rect = " << l.x << " " << l.y << " " << l.w << " " << l.h << "\n"
            << "text = " << l.text << "\n"
            << "font-size = " << l.size << "\n"
            << "colour = " << l.colour << "\n"
            << "align = " << l.align << "\n";
        if (l.bold) {
            out << "weight = bold\n";
        }
        writeAnchor(out, l.name, QRect(l.x, l.y, l.w, l.h));
        out << "\n";
    }
    const auto object = [&](const char* name, const char* kind, const QRect& r, const char* more) {
        out << "[object " << name << "]\nkind = " << kind << "\nrect = " << r.x() << " " << r.y()
            << " " << r.width() << " " << r.height() << "\n"
            << more;
        writeAnchor(out, name, r);
        out << "\n";
    };
    out << "# Places the main window fills with its own widgets.\n";
    // This slot sits just inside the list frame drawn by drawFace.
    object("lv", "slot", QRect(14, 100, 444, 201), "");
    object("scmb", "slot", QRect(64, 314, 86, 24), "");
    object("ed_dir", "slot", QRect(254, 314, 196, 24), "");
    out << "# The progress bar; its rectangle is set as the batch runs.\n";
    object("pb", "progress", QRect(14, 356, 437, 8), "image = pb.png\nfill = clip\n");
    // The value object starts at x 451, which is where the bar ends (14 + 437).
    object("pbpos", "value", QRect(451, 352, 7, 16), "");
    for (const Button& b : buttons()) {
        // Only Minimize and Close get their own kinds. Every other look is a plain button whose
        // appearance lives entirely in its pictures.
        const char* kind = b.look == Button::Minimize ? "minimize"
                           : b.look == Button::Close  ? "close"
                                                      : "button";
        out << "[object " << b.name << "]\n"
            << "kind = " << kind << "\n"
            << "rect = " << b.x << " " << b.y << " " << b.w << " " << b.h << "\n"
            << "tooltip = " << b.tooltip << "\n"
            << "accessible = " << b.tooltip << "\n";
        // The four state keys point at exactly the files that defaultSkinEntries generates for
        // this button.
        for (int s = 0; s < 4; ++s) {
            out << kStateNames[s] << " = buttons/" << b.name << "_" << kStateNames[s] << ".png\n";
        }
        writeAnchor(out, b.name, QRect(b.x, b.y, b.w, b.h));
        out << "\n";
    }
    return out.str();
}

}  // namespace

// Maps each path inside the skin to its bytes. With 16 buttons that makes 135 entries: skin.ini, 3
// pictures at two scales, and 16 × 4 button pictures at two scales.
std::map<std::string, std::vector<std::uint8_t>> defaultSkinEntries() {
    std::map<std::string, Bytes> entries;
    const std::string text = description();
    entries["skin.ini"] = Bytes(text.begin(), text.end());
    addPicture(entries, "face", drawFace);
    addPicture(entries, "pb", drawProgress);
    addPicture(entries, "panel", drawToolPanel);
    for (const Button& b : buttons()) {
        for (int s = 0; s < 4; ++s) {
            addPicture(entries, std::string("buttons/") + b.name + "_" + kStateNames[s],
                       [&](int scale) { return drawButton(b, static_cast<State>(s), scale); });
        }
    }
    return entries;
}

}  // namespace varnel::skingen
