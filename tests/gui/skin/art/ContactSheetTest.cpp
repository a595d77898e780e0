// Contact sheets of the art, a tool for judging it by eye: per style a small
// window put together the way the skinned frame does it, then every resource
// enlarged on a checkerboard. Runs only when VARNEL_ART_DUMP names a folder,
// and writes the sheets there as PNG files.
#include "skin/art/ArtCatalog.h"
#include "skin/art/SkinArt.h"

#include <QDir>
#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

using varnel::skin::renderResource;
using varnel::skin::resourceNames;
using varnel::skin::art::sheetShape;

namespace {

// Per-style numbers for the mock window. prefix selects resources named "<prefix>_..." and names
// the output file. tile is a resource tiled over the background, or nullptr for a flat fill.
// borderWidth is painted on the left, right and bottom edges. leftOffset places icon and caption,
// rightOffset shifts the button row from the bar's right end, and buttonTop is the top of the
// buttons and the icon.
struct WindowLook {
    const char* prefix;
    QColor background;
    QColor border;
    int borderWidth;
    int leftOffset, rightOffset, buttonTop;
    QColor captionColour;
    const char* tile;
    // Menus: side bar, background, selected border, selected background,
    // selected text.
    QColor side, menu, selBorder, selFill, selText;
};

// Grey side bar shared by every non-MacOS menu.
const QColor kBarGrey(0xd6, 0xd3, 0xce);

// Five looks, one per style; their order is the order of the rows in LOOKS.png and STRIPS.png,
// each row 182 pixels tall.
const WindowLook kWindows[] = {
    {"MACOS", QColor(0xe7, 0xe7, 0xe7), QColor(0x7f, 0x7f, 0x7f), 1, 3, -2, 4, Qt::black,
     "MACOS_FORM_BACKGROUND", Qt::black, Qt::black, QColor(0x39, 0x73, 0xc4),
     QColor(0x39, 0x73, 0xc4), Qt::white},
    {"WINXP", QColor(0xef, 0xeb, 0xde), QColor(0x00, 0x2c, 0xc8), 3, 2, -2, 5, Qt::white, nullptr,
     kBarGrey, Qt::white, QColor(0x31, 0x69, 0xc6), QColor(0xc6, 0xd3, 0xef), Qt::black},
    {"DEEPBLUE", QColor(0xe8, 0xe8, 0xe8), Qt::black, 1, 0, 0, 2, Qt::white, nullptr, kBarGrey,
     Qt::white, QColor(0x44, 0x4a, 0xa0), QColor(0x44, 0x4a, 0xa0), Qt::white},
    {"PROTEIN", QColor(0xfb, 0xfb, 0xfb), Qt::black, 1, 0, 0, 2, Qt::white,
     "PROTEIN_FORM_BACKGROUND", kBarGrey, Qt::white, QColor(0x2d, 0x30, 0xc4),
     QColor(0x2d, 0x30, 0xc4), Qt::white},
    {"BLUEGLASS", QColor(0xe7, 0xe7, 0xe7), Qt::black, 1, 4, -3, 6, Qt::white, nullptr, kBarGrey,
     QColor(0xe7, 0xe7, 0xe7), QColor(0x5e, 0x5e, 0xec), QColor(0x5e, 0x5e, 0xec), Qt::white},
};

bool isMac(const WindowLook& w) {
    return QLatin1String(w.prefix) == QLatin1String("MACOS");
}

// A menu bar under the title and an open menu, drawn by the menu rules: the
// MacOS pictures stretched under items, elsewhere side bar and colours.
void mockMenus(QPainter& painter, const WindowLook& w, int scale, int x0, int top, int width) {
    // The bar is 22 pixels tall, right under the title; MacOS draws its bar picture there, the
    // others fill it with the window background. "File" is drawn selected and "Help" plain.
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    painter.setFont(font);
    const QRect bar(x0, top, width, 22);
    if (isMac(w))
        painter.drawImage(bar, renderResource("MACOS_MENU_BAR", scale));
    else
        painter.fillRect(bar, w.background);
    const QRect fileItem(x0 + 4, top, 40, 22);
    if (isMac(w)) {
        painter.drawImage(fileItem, renderResource("MACOS_MENU_SELECT", scale));
    } else {
        painter.fillRect(fileItem, w.selFill);
        painter.setPen(w.selBorder);
        painter.drawRect(fileItem.adjusted(0, 0, -1, -1));
    }
    painter.setPen(w.selText);
    painter.drawText(fileItem, Qt::AlignCenter, "File");
    painter.setPen(Qt::black);
    painter.drawText(QRect(x0 + 48, top, 44, 22), Qt::AlignCenter, "Help");

    // Row heights are 20 for items and 12 for the separator in MacOS, 21 and 5 elsewhere, so the
    // open menu is 72 or 68 pixels tall; the side bar is 26 wide.
    const int itemH = isMac(w) ? 20 : 21, sepH = isMac(w) ? 12 : 5, menuW = 150, side = 26;
    const char* items[] = {"Add files...", "Fade in", "-", "Exit"};
    int y = top + 22;
    const int mx = x0 + 4;
    for (int i = 0; i < 4; ++i) {
        const bool sep = QLatin1String(items[i]) == QLatin1String("-");
        const int h = sep ? sepH : itemH;
        const QRect r(mx, y, menuW, h);
        const bool selected = i == 0;
        const QImage macBar = renderResource("MACOS_MENU_BAR", scale);
        const QImage macSel = renderResource("MACOS_MENU_SELECT", scale);
        if (isMac(w)) {
            const QImage& src = selected ? macSel : macBar;
            // MacOS rows take only the picture's first column (one logical pixel, scale device
            // pixels wide), 20 or 12 logical rows tall, and stretch it across the 150-pixel row.
            painter.drawImage(r, src, QRect(0, 0, scale, (sep ? 12 : 20) * scale));
        } else if (selected) {
            painter.fillRect(r, w.selFill);
            painter.setPen(w.selBorder);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        } else {
            painter.fillRect(QRect(mx, y, side, h), w.side);
            painter.fillRect(QRect(mx + side, y, menuW - side, h), w.menu);
            if (sep) {
                painter.setPen(QColor(0x84, 0x82, 0x84));
                painter.drawLine(mx + side + 4, y + 2, mx + menuW - 2, y + 2);
            }
        }
        if (!sep) {
            painter.setPen(selected ? w.selText : Qt::black);
            painter.drawText(QRect(mx + side + 4, y + 4, menuW, h - 4),
                             Qt::AlignLeft | Qt::AlignTop, items[i]);
        }
        // The second item, "Fade in", carries the check mark in the side bar.
        if (i == 1)
            painter.drawImage(QPoint(mx + 4, y + 3), renderResource("MENU_CHECKED", scale));
        y += h;
    }
    painter.setPen(Qt::black);
    // The outline uses the final y, so its height is the sum of the row heights, 68 or 72.
    painter.drawRect(QRect(mx, top + 22, menuW, y - top - 22).adjusted(0, 0, -1, -1));
}

// Cuts 0-based frame index from a strip rendered at scale: the logical frame width from sheetShape
// is multiplied by scale. For 21-pixel frames at scale 2, index 3 starts at x 126 and is 42 wide;
// the device pixel ratio makes it paint 21 logical pixels wide.
QImage frame(const QString& name, int index, int scale) {
    const auto shape = sheetShape(name);
    const QImage strip = renderResource(name, scale);
    QImage f = strip.copy(shape->frame.width() * scale * index, 0, shape->frame.width() * scale,
                          strip.height());
    f.setDevicePixelRatio(scale);
    return f;
}

// A combo box as the skinned combo draws it: frame, button (a picture in
// MacOS and WinXP, else flat with a separator) and the arrow (none in WinXP).
void mockCombo(QPainter& painter, const WindowLook& w, int scale, const QRect& r) {
    const QString p = QString::fromLatin1(w.prefix);
    // The border colour depends on the style: grey in MacOS, darker grey in WinXP, black in the
    // others.
    const QColor border = p == "MACOS"   ? QColor(0x7f, 0x7f, 0x7f)
                          : p == "WINXP" ? QColor(0x68, 0x68, 0x68)
                                         : Qt::black;
    painter.fillRect(r, Qt::white);
    painter.setPen(border);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    // The button is 16 wide at the right end, 2 pixels in from top and bottom; for the 88 by 21
    // combo at x 200 it spans x 270 to 285.
    const QRect button(r.right() - 17, r.top() + 2, 16, r.height() - 4);
    if (p == "MACOS" || p == "WINXP") {
        painter.drawImage(button, renderResource(p + "_COMBOBOX_BUTTON", scale));
    } else {
        painter.fillRect(button, w.background);
        painter.drawLine(button.left() - 1, button.top() - 1, button.left() - 1,
                         button.bottom() + 1);
    }
    if (p != "WINXP") {
        // The arrow is a triangle 6 wide and 3 tall, its left corner 3 pixels left of the button's
        // centre and its top at the combo's vertical middle.
        const int x = button.left() + button.width() / 2 - 3, y = r.height() / 2 + r.top();
        const QPointF arrow[] = {QPointF(x, y), QPointF(x + 6, y), QPointF(x + 3, y + 3)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPolygon(arrow, 3);
        painter.setBrush(Qt::NoBrush);
    }
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text keeps 4 pixels from the left and 20 from the right, clear of the button.
    painter.drawText(r.adjusted(4, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft, "MP3");
}

// Draws `image` over `target` keeping `cap` logical pixels at either end and
// stretching the middle, as the widgets do with bars and buttons.
void threeSlice(QPainter& painter, const QRect& target, const QImage& image, int cap) {
    // Works in logical pixels; the device pixel ratio, truncated to int, turns source rectangles
    // back into device pixels. The image must be wider than 2*cap for the middle to have width.
    // For a target at x 12, 80 wide, with cap 5: left cap covers 12 to 16, the middle 17 to 86,
    // and the right cap starts at 87.
    const int s = int(image.devicePixelRatio());
    const int w = image.width() / s, h = image.height() / s;
    painter.drawImage(QRect(target.left(), target.top(), cap, target.height()), image,
                      QRect(0, 0, cap * s, h * s));
    painter.drawImage(
        QRect(target.left() + cap, target.top(), target.width() - 2 * cap, target.height()), image,
        QRect(cap * s, 0, (w - 2 * cap) * s, h * s));
    painter.drawImage(QRect(target.right() + 1 - cap, target.top(), cap, target.height()), image,
                      QRect((w - cap) * s, 0, cap * s, h * s));
}

// A window of the style, laid out as the skinned frame lays it out: border,
// title from three pictures, buttons from the right, caption, background, and
// one of several controls.
QImage mockWindow(const WindowLook& w, int scale, bool hovered) {
    // The window is 300 by 172 logical pixels; the image is scale times larger, with its pixel
    // ratio set so the painter keeps logical coordinates. The title height is the left picture's
    // logical height.
    const QString p = QString::fromLatin1(w.prefix);
    const QImage left = renderResource(p + "_TITLE_LEFT", scale);
    const QImage client = renderResource(p + "_TITLE_CLIENT", scale);
    const QImage right = renderResource(p + "_TITLE_RIGHT", scale);
    const int width = 300, height = 172;
    const int titleH = left.height() / scale;
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(w.background);
    QPainter painter(&image);
    if (w.tile)
        painter.drawTiledPixmap(QRect(0, 0, width, height),
                                QPixmap::fromImage(renderResource(w.tile, scale)));
    // Border on three sides only, as the title bar covers the top.
    painter.fillRect(0, 0, w.borderWidth, height, w.border);
    painter.fillRect(width - w.borderWidth, 0, w.borderWidth, height, w.border);
    painter.fillRect(0, height - w.borderWidth, width, w.borderWidth, w.border);

    const int barX = w.borderWidth, barW = width - 2 * w.borderWidth;
    // Moving the origin by the border width lets the title bar be drawn in bar coordinates; the
    // translate is undone once the caption is drawn.
    painter.translate(barX, 0);
    const int lw = left.width() / scale, rw = right.width() / scale;
    painter.drawImage(QRect(0, 0, lw, titleH), left);
    painter.drawImage(QRect(barW - rw, 0, rw, titleH), right);
    painter.drawImage(QRect(lw, 0, barW - lw - rw, titleH), client);

    // Buttons from the right in the frame's order: close, maximize, minimize.
    const auto shape = sheetShape(p + "_TITLEBTN");
    const int bw = shape->frame.width();
    // Each step moves left by the button width plus 1, so the first button starts at barW +
    // rightOffset - bw with 1-pixel gaps between buttons; leftmost ends at the last button's left
    // edge and bounds the caption.
    int x = barW + w.rightOffset + 1;
    int leftmost = barW;
    for (int first : {16, 7, 13}) {
        x -= bw + 1;
        // first is the 1-based number of the button's first frame in the strip; when hovered, the
        // 7 button shows the next frame and the 16 button the one after it, while 13 stays at
        // rest.
        const int state = hovered && first == 7 ? 1 : hovered && first == 16 ? 2 : 0;
        painter.drawImage(QPoint(x, w.buttonTop), frame(p + "_TITLEBTN", first - 1 + state, scale));
        leftmost = x;
    }
    painter.drawImage(QPoint(w.leftOffset + 3, w.buttonTop), renderResource("MAINICON", scale));
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(w.captionColour);
    const int textH = painter.fontMetrics().height();
    const int captionX = w.leftOffset + 21;
    // The caption runs from leftOffset+21, past the icon, to the leftmost button, centred in a
    // band bw tall starting at buttonTop.
    painter.drawText(QRect(captionX, (bw - textH) / 2 + w.buttonTop, leftmost - captionX, textH),
                     Qt::AlignLeft | Qt::AlignVCenter, "Varnel V1.01 - Converter");
    painter.translate(-barX, 0);

    // A few controls on the background.
    const int y0 = titleH + 22 + 12;
    threeSlice(painter, QRect(12, y0, 80, 23), frame(p + "_BUTTON", hovered ? 1 : 0, scale), 5);
    painter.setFont(QFont("DejaVu Sans", -1));
    QFont plain("DejaVu Sans");
    plain.setPixelSize(12);
    painter.setFont(plain);
    painter.setPen(Qt::black);
    painter.drawText(QRect(12, y0, 80, 23), Qt::AlignCenter, "Convert");
    painter.drawImage(QPoint(110, y0 + 5), frame(p + "_CHECKBOX", 4, scale));
    painter.drawText(QPoint(128, y0 + 16), "Fade in");
    const QImage track = frame(p + "_PROGRESSBAR", 0, scale);
    const QImage fill = frame(p + "_PROGRESSBAR", 1, scale);
    // The fill is drawn over the same track, 160 of its 270 pixels, to show partial progress.
    threeSlice(painter, QRect(12, y0 + 36, 270, 16), track, 3);
    threeSlice(painter, QRect(12, y0 + 36, 160, 16), fill, 3);
    threeSlice(painter, QRect(12, y0 + 66, 200, 6), renderResource(p + "_TRACKBAR_BAR", scale), 3);
    painter.drawImage(QPoint(80, y0 + 60), frame(p + "_TRACKBAR_SLIDER", hovered ? 1 : 0, scale));
    painter.drawImage(QPoint(230, y0 + 58), frame(p + "_TAB", 2, scale));
    painter.drawImage(QPoint(254, y0 + 58), frame(p + "_TAB", hovered ? 1 : 0, scale));
    mockCombo(painter, w, scale, QRect(200, y0 + 2, 88, 21));
    // Menus are drawn last so the open menu lies over the controls; at rest only MacOS needs its
    // bar picture, since the others show the background there.
    if (hovered)
        mockMenus(painter, w, scale, barX, titleH, barW);
    else if (isMac(w))
        painter.drawImage(QRect(barX, titleH, barW, 22), renderResource("MACOS_MENU_BAR", scale));
    return image;
}

// Alternating 8 by 8 squares counted from r's corner; the last squares of a row or column are
// clipped to r.
void checkerboard(QPainter& painter, const QRect& r) {
    for (int y = r.top(); y < r.bottom(); y += 8)
        for (int x = r.left(); x < r.right(); x += 8)
            painter.fillRect(QRect(x, y, 8, 8).intersected(r),
                             ((x - r.left()) / 8 + (y - r.top()) / 8) % 2
                                 ? QColor(0xcc, 0xcc, 0xcc)
                                 : QColor(0xff, 0xff, 0xff));
}

// Lays out an optional window block, then one row per resource enlarged 3 times: a 16-pixel label,
// the picture and an 8-pixel gap, which is the 24 reserved per row. The width is at least 700, or
// the widest enlarged picture plus 20.
QImage contactSheet(const QStringList& names, const WindowLook* window) {
    const int zoom = 3;
    std::vector<std::pair<QString, QImage>> rows;
    for (const QString& n : names)
        rows.emplace_back(n, renderResource(n, 1));
    int width = 700, height = 10;
    if (window)
        height += 2 * 172 + 2 * 344 + 30;
    for (const auto& [n, img] : rows) {
        width = std::max(width, img.width() * zoom + 20);
        height += img.height() * zoom + 24;
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(QColor(0x60, 0x66, 0x70));
    QPainter painter(&sheet);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    painter.setFont(font);
    int y = 10;
    if (window) {
        // The window at 1x, twice (rest, mouse over a button), then at 2x.
        QImage rest = mockWindow(*window, 1, false);
        QImage hover = mockWindow(*window, 1, true);
        painter.drawImage(QPoint(10, y), rest);
        // The two windows sit side by side: each is 300 wide, so 330 leaves a 20-pixel gap.
        painter.drawImage(QPoint(330, y), hover);
        y += 182;
        QImage sharp = mockWindow(*window, 2, false);
        // Resetting the pixel ratio to 1 draws the 2x window at its full 600 by 344 device pixels,
        // showing the 2x art pixel for pixel.
        sharp.setDevicePixelRatio(1);
        painter.drawImage(QPoint(10, y), sharp);
        y += 354;
    }
    for (const auto& [n, img] : rows) {
        painter.setPen(Qt::white);
        painter.drawText(QPoint(10, y + 12), n);
        y += 16;
        const QRect target(10, y, img.width() * zoom, img.height() * zoom);
        checkerboard(painter, target);
        painter.drawImage(target, img);
        y += target.height() + 8;
    }
    return sheet;
}

}  // namespace

TEST(SkinArtContactSheet, ComposesEveryStyle) {
    const QByteArray dump = qgetenv("VARNEL_ART_DUMP");
    // The test is skipped unless VARNEL_ART_DUMP is set.
    if (dump.isEmpty())
        GTEST_SKIP() << "set VARNEL_ART_DUMP to a folder to have the contact sheets written";
    // shared starts with every resource name; each style removes the names carrying its prefix,
    // and the rest go to SHARED.png.
    QStringList shared = resourceNames();
    for (const WindowLook& w : kWindows) {
        // The trailing underscore makes the match cover only names that begin with this style's
        // prefix.
        const QString p = QString::fromLatin1(w.prefix) + "_";
        QStringList mine;
        for (const QString& n : resourceNames())
            if (n.startsWith(p))
                mine << n;
        for (const QString& n : mine)
            shared.removeAll(n);
        const QImage sheet = contactSheet(mine, &w);
        ASSERT_FALSE(sheet.isNull());
        // mkpath creates the folder and any parents; each style's sheet is written as
        // <prefix>.png.
        QDir().mkpath(QString::fromLocal8Bit(dump));
        ASSERT_TRUE(sheet.save(QString::fromLocal8Bit(dump) + "/" + w.prefix + ".png"));
    }
    // All looks side by side: at rest, and with the mouse over a button and a menu open.
    QImage looks(640, 10 + 5 * 182, QImage::Format_RGB32);
    looks.fill(QColor(0x60, 0x66, 0x70));
    {
        QPainter painter(&looks);
        int y = 10;
        for (const WindowLook& w : kWindows) {
            painter.drawImage(QPoint(10, y), mockWindow(w, 1, false));
            painter.drawImage(QPoint(330, y), mockWindow(w, 1, true));
            y += 182;
        }
    }
    ASSERT_TRUE(looks.save(QString::fromLocal8Bit(dump) + "/LOOKS.png"));

    // The title-bar strips over their own title bars, enlarged, to judge the
    // glyphs pixel by pixel.
    QImage strips(4 * 380 + 20, 10 + 5 * (4 * 33 + 10), QImage::Format_RGB32);
    strips.fill(QColor(0x60, 0x66, 0x70));
    {
        QPainter painter(&strips);
        int y = 10;
        for (const WindowLook& w : kWindows) {
            const QString p = QString::fromLatin1(w.prefix);
            const QImage strip = renderResource(p + "_TITLEBTN", 1);
            const QImage client = renderResource(p + "_TITLE_CLIENT", 1);
            QImage bar(strip.width() + 4, client.height(), QImage::Format_ARGB32_Premultiplied);
            {
                QPainter b(&bar);
                b.drawImage(bar.rect(), client);
                b.drawImage(QPoint(2, w.buttonTop), strip);
            }
            painter.drawImage(QRect(10, y, bar.width() * 4, bar.height() * 4), bar);
            y += 4 * 33 + 10;
        }
    }
    ASSERT_TRUE(strips.save(QString::fromLocal8Bit(dump) + "/STRIPS.png"));

    // Names carrying no style prefix get a sheet of their own, with no window block.
    const QImage rest = contactSheet(shared, nullptr);
    ASSERT_FALSE(rest.isNull());
    ASSERT_TRUE(rest.save(QString::fromLocal8Bit(dump) + "/SHARED.png"));
}
