// The resource table: every named bitmap, the size of its frames, how many
// frames its strip holds and which painter draws them.
//
// Per look (prefix MACOS_, WINXP_, DEEPBLUE_, PROTEIN_, BLUEGLASS_). Sizes are
// of one frame; frames sit side by side, counted from the left. "Ends" are the
// pixels at either end that a widget keeps when it stretches the middle.
//
// Suffix               Frame      Frames  Frame order
// _BUTTON              32 x 23    5       normal, hover, pressed, disabled, default;
//                                         5-pixel ends
// _CHECKBOX            13 x 13    12      unchecked, checked, mixed; each normal,
//                                         hover, pressed, disabled
// _RADIOBUTTON         13 x 13    8       unchecked, checked; each normal, hover,
//                                         pressed, disabled
// _TITLEBTN            17 x 17    18      control box, help, maximize, restore,
//                      MacOS,             minimize, close; each normal, hover,
//                      21 x 21            pressed
//                      WinXP,
//                      19 x 19
//                      the others
// _TITLE_LEFT          e x h      1       e: 8, WinXP 16, BlueGlass 12; h: 23 MacOS
// _TITLE_CLIENT        8 x h      1       and Protein, 29 WinXP, 32 DeepBlue,
// _TITLE_RIGHT         e x h      1       33 BlueGlass; the client is the same in
//                                         every column, so it stretches cleanly
// _PROGRESSBAR         24 x 16    2       track, fill; 3-pixel ends
// _TRACKBAR_BAR        24 x 6     1       groove; 3-pixel ends
// _TRACKBAR_SLIDER     11 x 18    4       normal, hover, pressed, disabled
// _TRACKBAR_SLIDER_V   18 x 11    4       normal, hover, pressed, disabled
// _SCROLLBAR_BUTTON    16 x 16    16      up, down, left, right; each normal, hover,
//                                         pressed, disabled
// _SCROLLBAR_TRACK     16 x 16    6       thumb: vertical normal, hover, pressed,
//                                         then horizontal; 4-pixel ends
// _CHECKLIST           13 x 13    6       unchecked, checked, mixed, then the same
//                                         three disabled
// _SCROLLBUTTON        12 x 12    12      up, down, left, right; each normal, hover,
//                                         pressed (MacOS and WinXP; the others share
//                                         MORE_SCROLLBUTTON)
// _TAB                 24 x 22    4       normal, hover, selected, disabled; 4-pixel ends
// _TAB_LINE            8 x 4      1       stretched
// _SIDECHENNEL_HANDLE  10 x 48    3       normal, hover, pressed
// _SIDECHENNEL_BAR     24 x 16    1       stretched
//
// Besides, one frame each: MACOS_COMBOBOX_BUTTON 16 x 17, WINXP_COMBOBOX_BUTTON
// 16 x 18 (with its own arrow), MACOS_FORM_BACKGROUND and PROTEIN_FORM_BACKGROUND
// 8 x 8 (tiles), MACOS_MENU_BAR 1 x 22, MACOS_MENU_SELECT 1 x 21, MENU_CHECKED
// 16 x 16 (no white in it), MAINICON 16 x 16.
//
// Every picture has an alpha channel; what lies outside a button's shape is
// clear, so a button draws the same whether or not it is marked transparent.
#include "skin/art/SkinArt.h"

#include "skin/art/ArtCatalog.h"
#include "skin/art/ArtControls.h"
#include "skin/art/ArtLooks.h"

#include <QHash>
#include <QMutex>
#include <QPair>

#include <array>
#include <functional>
#include <vector>

namespace varnel::skin {

namespace {

using art::Glyph;
using art::Look;
using art::State;
using art::Style;

using FramePainter = std::function<void(QPainter&, const QRectF& frame, int index)>;

struct Sheet {
    QString name;
    art::SheetShape shape;
    FramePainter paint;
};

constexpr int kTitleClientWidth = 8;
// Beyond this the pictures would only cost memory: no screen needs them larger.
constexpr int kMaxScale = 8;

// The title-bar button strip: six glyphs in three states each.
void titleButtonStrip(QPainter& p, const Look& look, const QRectF& r, int index) {
    static constexpr std::array glyphs{Glyph::ControlBox, Glyph::Help,     Glyph::Maximize,
                                       Glyph::Restore,    Glyph::Minimize, Glyph::Close};
    static constexpr std::array states{State::Normal, State::Hover, State::Pressed};
    look.titleButtonFrame(p, r, glyphs[index / 3], states[index % 3]);
}

// One of the three title pictures: cut from a bar drawn as wide as the three
// together, so that they join without a seam.
FramePainter titlePiece(const Look& look, double offset) {
    return [&look, offset](QPainter& p, const QRectF& r, int) {
        p.translate(-offset, 0);
        look.titleBar(p, QRectF(0, 0, 2 * look.titleEdge + kTitleClientWidth, r.height()));
    };
}

void addLook(std::vector<Sheet>& sheets, const Look& look) {
    const QString prefix = QString::fromLatin1(look.prefix);
    const int h = look.titleHeight;
    const Look* l = &look;
    auto add = [&](const char* suffix, QSize frame, int frames, FramePainter paint) {
        sheets.push_back({prefix + QLatin1String(suffix), {frame, frames}, std::move(paint)});
    };
    add("_BUTTON", {32, 23}, 5,
        [l](QPainter& p, const QRectF& r, int i) { art::pushButton(p, *l, r, i); });
    add("_CHECKBOX", {13, 13}, 12,
        [l](QPainter& p, const QRectF& r, int i) { art::checkBox(p, *l, r, i); });
    add("_RADIOBUTTON", {13, 13}, 8,
        [l](QPainter& p, const QRectF& r, int i) { art::radioButton(p, *l, r, i); });
    add("_TITLEBTN", look.titleButton, 18,
        [l](QPainter& p, const QRectF& r, int i) { titleButtonStrip(p, *l, r, i); });
    add("_TITLE_LEFT", {look.titleEdge, h}, 1, titlePiece(look, 0));
    add("_TITLE_CLIENT", {kTitleClientWidth, h}, 1, titlePiece(look, look.titleEdge));
    add("_TITLE_RIGHT", {look.titleEdge, h}, 1,
        titlePiece(look, look.titleEdge + kTitleClientWidth));
    add("_PROGRESSBAR", {24, 16}, 2,
        [l](QPainter& p, const QRectF& r, int i) { art::progressBar(p, *l, r, i); });
    add("_TRACKBAR_BAR", {24, 6}, 1,
        [l](QPainter& p, const QRectF& r, int) { art::trackBar(p, *l, r); });
    add("_TRACKBAR_SLIDER", {11, 18}, 4,
        [l](QPainter& p, const QRectF& r, int i) { art::trackSlider(p, *l, r, i, false); });
    add("_TRACKBAR_SLIDER_V", {18, 11}, 4,
        [l](QPainter& p, const QRectF& r, int i) { art::trackSlider(p, *l, r, i, true); });
    add("_SCROLLBAR_BUTTON", {16, 16}, 16,
        [l](QPainter& p, const QRectF& r, int i) { art::scrollBarButton(p, *l, r, i); });
    add("_SCROLLBAR_TRACK", {16, 16}, 6,
        [l](QPainter& p, const QRectF& r, int i) { art::scrollBarThumb(p, *l, r, i); });
    add("_CHECKLIST", {13, 13}, 6,
        [l](QPainter& p, const QRectF& r, int i) { art::checkListBox(p, *l, r, i); });
    if (look.style == Style::MacOS || look.style == Style::WinXP)
        add("_SCROLLBUTTON", {12, 12}, 12,
            [l](QPainter& p, const QRectF& r, int i) { art::scrollButton(p, *l, r, i); });
    add("_TAB", {24, 22}, 4, [l](QPainter& p, const QRectF& r, int i) { art::tab(p, *l, r, i); });
    add("_TAB_LINE", {8, 4}, 1, [l](QPainter& p, const QRectF& r, int) { art::tabLine(p, *l, r); });
    add("_SIDECHENNEL_HANDLE", {10, 48}, 3,
        [l](QPainter& p, const QRectF& r, int i) { art::sideChannelHandle(p, *l, r, i); });
    add("_SIDECHENNEL_BAR", {24, 16}, 1,
        [l](QPainter& p, const QRectF& r, int) { art::sideChannelBar(p, *l, r); });
}

std::vector<Sheet> buildSheets() {
    std::vector<Sheet> sheets;
    for (Style s : {Style::MacOS, Style::WinXP, Style::DeepBlue, Style::Protein, Style::BlueGlass})
        addLook(sheets, art::lookOf(s));

    auto single = [&](const char* name, QSize size,
                      std::function<void(QPainter&, const QRectF&)> paint) {
        sheets.push_back(
            {QString::fromLatin1(name),
             {size, 1},
             [paint = std::move(paint)](QPainter& p, const QRectF& r, int) { paint(p, r); }});
    };
    // DeepBlue, Protein and BlueGlass share one set of scroll buttons, drawn
    // in DeepBlue's neutral colours.
    sheets.push_back({QStringLiteral("MORE_SCROLLBUTTON"),
                      {{12, 12}, 12},
                      [](QPainter& p, const QRectF& r, int i) {
                          art::scrollButton(p, art::lookOf(Style::DeepBlue), r, i);
                      }});
    single("MACOS_COMBOBOX_BUTTON", {16, 17}, art::macComboButton);
    single("WINXP_COMBOBOX_BUTTON", {16, 18}, art::xpComboButton);
    single("MACOS_FORM_BACKGROUND", {8, 8}, art::macFormTile);
    single("PROTEIN_FORM_BACKGROUND", {8, 8}, art::proteinFormTile);
    single("MACOS_MENU_BAR", {1, 22}, art::macMenuBar);
    single("MACOS_MENU_SELECT", {1, 21}, art::macMenuSelect);
    single("MENU_CHECKED", {16, 16}, art::menuChecked);
    single("MAINICON", {16, 16}, art::mainIcon);
    return sheets;
}

const std::vector<Sheet>& sheets() {
    static const std::vector<Sheet> all = buildSheets();
    return all;
}

const Sheet* findSheet(const QString& name) {
    static const QHash<QString, const Sheet*> byName = [] {
        QHash<QString, const Sheet*> index;
        for (const Sheet& s : sheets())
            index.insert(s.name, &s);
        return index;
    }();
    return byName.value(name, nullptr);
}

}  // namespace

QImage art::drawResource(const QString& name, int scale) {
    const Sheet* sheet = findSheet(name);
    if (!sheet || scale < 1 || scale > kMaxScale)
        return {};
    const QSize frame = sheet->shape.frame;
    QImage image(frame.width() * sheet->shape.frames * scale, frame.height() * scale,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    for (int i = 0; i < sheet->shape.frames; ++i) {
        p.save();
        p.translate(i * frame.width(), 0);
        const QRectF r(0, 0, frame.width(), frame.height());
        p.setClipRect(r);
        sheet->paint(p, r, i);
        p.restore();
    }
    p.end();
    return image;
}

QImage renderResource(const QString& name, int scale) {
    // The art never changes while the program runs, and every widget that
    // applies a style asks for its pictures again; keep what was drawn.
    static QMutex mutex;
    static QHash<QPair<QString, int>, QImage> drawn;
    const QMutexLocker lock(&mutex);
    const auto key = qMakePair(name, scale);
    if (auto it = drawn.constFind(key); it != drawn.constEnd())
        return *it;
    QImage image = art::drawResource(name, scale);
    if (!image.isNull())
        drawn.insert(key, image);
    return image;
}

QStringList resourceNames() {
    QStringList names;
    for (const Sheet& s : sheets())
        names << s.name;
    return names;
}

namespace art {

std::optional<SheetShape> sheetShape(const QString& name) {
    if (const Sheet* s = findSheet(name))
        return s->shape;
    return std::nullopt;
}

}  // namespace art

}  // namespace varnel::skin
