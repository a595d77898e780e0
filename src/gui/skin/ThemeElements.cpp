/*
 * Answers the built-in style lookups of the skinned widgets from one constant table of 42
 * elements, each row holding a key, a kind and one value per built-in style. The style number
 * picks the column and the element number the row through lookup, which the colour, integer,
 * boolean and image-name getters share; each getter also checks the row's kind. Image elements
 * become resource names, are rendered, and can be cut into equal frames by frameRect and cutFrame.
 * ResolveStyle and OwnerFormStyle decide which style a widget ends up with, falling back to
 * DeepBlue.
 */
#include "skin/ThemeElements.h"

#include "skin/TkalFileTheme.h"
#include "skin/TkalForm.h"
#include "skin/art/SkinArt.h"

#include <QWidget>

#include <array>

namespace varnel::skin {

namespace {

// The entry at index n-1 is element n, so the row order must match the header constants: row 15 is
// FormBackgroundColor, row 25 ControlBorderColor, row 38 ScrollButtonImage.
struct Element {
    const char* key;
    ElementKind kind;
    // Integers, colours (blue-green-red) and booleans per built-in style, in
    // the order MacOS, WinXP, DeepBlue, Protein, BlueGlass.
    std::array<int, 5> values;
    // Images: the resource name's suffix after the style prefix.
    const char* suffix;
};

// One-letter kind aliases keep the table rows on one line each.
constexpr ElementKind I = ElementKind::Integer;
constexpr ElementKind C = ElementKind::Color;
constexpr ElementKind P = ElementKind::Image;
constexpr ElementKind B = ElementKind::Boolean;

// clang-format off
constexpr std::array<Element, kElementCount> kElements = {{
    {"ButtonImage", P, {}, "_BUTTON"},
    {"ButtonTransparentBool", B, {1, 0, 0, 0, 1}, nullptr},
    {"CheckBoxImage", P, {}, "_CHECKBOX"},
    {"RadioButtonImage", P, {}, "_RADIOBUTTON"},
    {"TitleBarButtonImage", P, {}, "_TITLEBTN"},
    {"TitleBarButtonTransparentBool", B, {0, 0, 0, 1, 1}, nullptr},
    {"TitleBarButtonLeftOffsetInt", I, {3, 2, 0, 0, 4}, nullptr},
    {"TitleBarButtonRightOffsetInt", I, {-2, -2, 0, 0, -3}, nullptr},
    {"TitleBarButtonTopInt", I, {4, 5, 2, 2, 6}, nullptr},
    {"TitleBarLeftImage", P, {}, "_TITLE_LEFT"},
    {"TitleBarClientImage", P, {}, "_TITLE_CLIENT"},
    {"TitleBarRightImage", P, {}, "_TITLE_RIGHT"},
    {"FormMinWidthInt", I, {130, 150, 130, 130, 270}, nullptr},
    {"FormRoundCornerInt", I, {0, 13, 0, 0, 11}, nullptr},
    {"FormBackgroundColor", C, {0xE7E7E7, 0xDEEBEF, 0xE8E8E8, 0xFBFBFB, 0xE7E7E7}, nullptr},
    {"FormBorderColor", C, {0x7F7F7F, 0xC82C00, 0x000000, 0x000000, 0x000000}, nullptr},
    {"FormBorderWidthInt", I, {1, 3, 1, 1, 1}, nullptr},
    {"MenuSelectedBorderColor", C, {0xC47339, 0xC66931, 0xA04A44, 0xC4302D, 0xEC5E5E}, nullptr},
    {"MenuSelectedBackgroundColor", C, {0xC47339, 0xEFD3C6, 0xA04A44, 0xC4302D, 0xEC5E5E}, nullptr},
    {"MenuSelectedFontColor", C, {0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, nullptr},
    {"MenuBackgroundColor", C, {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xE7E7E7}, nullptr},
    {"MenuFontColor", C, {0x000000, 0x000000, 0x000000, 0x000000, 0x000000}, nullptr},
    {"MenuBarColor", C, {0x000000, 0xCED3D6, 0xCED3D6, 0xCED3D6, 0xCED3D6}, nullptr},
    {"ProgressBarImage", P, {}, "_PROGRESSBAR"},
    {"ControlBorderColor", C, {0x7F7F7F, 0x686868, 0x000000, 0x000000, 0x000000}, nullptr},
    {"ControlBackgroundColor", C, {0xE7E7E7, 0xDEEBEF, 0xE8E8E8, 0xFBFBFB, 0xE7E7E7}, nullptr},
    {"ControlFontColor", C, {0x000000, 0xCF4602, 0x000000, 0x000000, 0x000000}, nullptr},
    {"TrackBarBarImage", P, {}, "_TRACKBAR_BAR"},
    {"TrackBarSliderImage", P, {}, "_TRACKBAR_SLIDER"},
    {"TrackBarSliderVImage", P, {}, "_TRACKBAR_SLIDER_V"},
    {"ScrollBarBackgroundColor", C, {0xC9C9C9, 0xF9F9F9, 0xF5F5F5, 0xF5F5F5, 0xF4F4F4}, nullptr},
    {"ScrollBarButtonImage", P, {}, "_SCROLLBAR_BUTTON"},
    {"ScrollBarSliderImage", P, {}, "_SCROLLBAR_TRACK"},
    {"CheckListBoxImage", P, {}, "_CHECKLIST"},
    {"ToolBarButtonBorderColor", C, {0x474747, 0xC66931, 0x474747, 0x474747, 0x474747}, nullptr},
    {"ToolBarButtonBackgroundColor", C, {0xEFEFEF, 0xEFD3C6, 0xEFEFEF, 0xEFEFEF, 0xEFEFEF}, nullptr},
    {"ToolBarButtonDownBackgroundColor", C, {0xD8D8D8, 0xE1AC93, 0xD8D8D8, 0xD8D8D8, 0xD8D8D8}, nullptr},
    {"ScrollButtonImage", P, {}, "_SCROLLBUTTON"},
    {"TabControlTabImage", P, {}, "_TAB"},
    {"TabControlBarImage", P, {}, "_TAB_LINE"},
    {"SideChannelHandleImage", P, {}, "_SIDECHENNEL_HANDLE"},
    {"SideChannelBarImage", P, {}, "_SIDECHENNEL_BAR"},
}};
// clang-format on

constexpr std::array<const char*, 5> kPrefixes = {"MACOS", "WINXP", "DEEPBLUE", "PROTEIN",
                                                  "BLUEGLASS"};

// The table row of a built-in style and a valid element, or null: then every
// element reads as the integer -1.
const Element* lookup(TkalUIStyle style, int element, int* column) {
    // Only the low seven bits count: a stored 0x83 reads as 3, DeepBlue, while 0 (FromThemeFile)
    // and 6..127 fail the range check below.
    const int value = static_cast<std::uint8_t>(style) & 0x7F;
    if (value < 1 || value > 5 || element < 1 || element > kElementCount) {
        return nullptr;
    }
    *column = value - 1;
    // Example: DeepBlue (3) gives column 2, and element 15 gives kElements[14],
    // FormBackgroundColor, whose column 2 holds 0xE8E8E8.
    return &kElements[element - 1];
}

}  // namespace

// Uses the same 1..42 check as lookup but needs no style, so theme files and exports can name
// elements whatever the style.
QString elementKey(int element) {
    if (element < 1 || element > kElementCount) {
        return {};
    }
    return QString::fromLatin1(kElements[element - 1].key);
}

ElementKind elementKind(int element) {
    if (element < 1 || element > kElementCount) {
        return ElementKind::Integer;
    }
    return kElements[element - 1].kind;
}

// A value outside the enumerators falls through the switch and gives an empty name.
QString styleName(TkalUIStyle style) {
    switch (style) {
        case TkalUIStyle::FromThemeFile:
            return QStringLiteral("FromThemeFile");
        case TkalUIStyle::MacOS:
            return QStringLiteral("MacOS");
        case TkalUIStyle::WinXP:
            return QStringLiteral("WinXP");
        case TkalUIStyle::DeepBlue:
            return QStringLiteral("DeepBlue");
        case TkalUIStyle::Protein:
            return QStringLiteral("Protein");
        case TkalUIStyle::BlueGlass:
            return QStringLiteral("BlueGlass");
    }
    return {};
}

// A miss of any kind returns 0; a hit returns the blue-green-red integer straight from the row.
int GetThemeColor(TkalUIStyle style, int element) {
    int column = 0;
    const Element* e = lookup(style, element, &column);
    return e != nullptr && e->kind == ElementKind::Color ? e->values[column] : 0;
}

// Only Integer rows answer; a miss gives -1, the same default TkalFileThemeMgr::integer uses for a
// missing entry.
int GetThemeInt(TkalUIStyle style, int element) {
    int column = 0;
    const Element* e = lookup(style, element, &column);
    return e != nullptr && e->kind == ElementKind::Integer ? e->values[column] : -1;
}

// True only for a Boolean row whose column is non-zero; any miss reads as false.
bool GetThemeBool(TkalUIStyle style, int element) {
    int column = 0;
    const Element* e = lookup(style, element, &column);
    return e != nullptr && e->kind == ElementKind::Boolean && e->values[column] != 0;
}

// Example: WinXP (column 1) and element 5 give "WINXP" + "_TITLEBTN", that is "WINXP_TITLEBTN".
QString themeImageName(TkalUIStyle style, int element) {
    int column = 0;
    const Element* e = lookup(style, element, &column);
    // An empty name is the signal LoadThemeImage and LoadThemeFrame use to leave the bitmap
    // untouched.
    if (e == nullptr || e->kind != ElementKind::Image) {
        return {};
    }
    // The three dark-framed styles share one scroll button picture.
    if (element == element::ScrollButtonImage && column >= 2) {
        return QStringLiteral("MORE_SCROLLBUTTON");
    }
    return QString::fromLatin1(kPrefixes[column]) + QString::fromLatin1(e->suffix);
}

void LoadThemeImage(TkalUIStyle style, int element, QImage* bitmap, int scale) {
    const QString name = themeImageName(style, element);
    // Checking the name first keeps a non-image element or a non-built-in style from overwriting
    // the bitmap; a null bitmap is ignored as well.
    if (bitmap == nullptr || name.isEmpty()) {
        return;
    }
    *bitmap = renderResource(name, scale);
}

void LoadThemeFrame(TkalUIStyle style, int element, QImage* bitmap, int index, int count,
                    int scale) {
    // Count 0 loads the whole image; a negative count also ends up whole, because frameRect then
    // returns the full strip.
    if (count == 0) {
        LoadThemeImage(style, element, bitmap, scale);
        return;
    }
    // Repeating the name check keeps the bitmap unchanged for non-image elements; past it, a frame
    // that does not fit leaves the bitmap null rather than unchanged.
    if (bitmap == nullptr || themeImageName(style, element).isEmpty()) {
        return;
    }
    QImage strip;
    LoadThemeImage(style, element, &strip, scale);
    *bitmap = cutFrame(strip, index, count);
}

QRect frameRect(int stripWidth, int stripHeight, int index, int count) {
    if (count <= 0) {
        return QRect(0, 0, stripWidth, stripHeight);
    }
    // Integer division drops the remainder: a 62-pixel strip of 3 frames gives width 20, frame 2
    // spans x 20..39, and the last two pixels are never used.
    const int width = stripWidth / count;
    return QRect(width * (index - 1), 0, width, stripHeight);
}

QImage cutFrame(const QImage& strip, int index, int count) {
    if (strip.isNull()) {
        return {};
    }
    const QRect rect = frameRect(strip.width(), strip.height(), index, count);
    // Rejects a count larger than the width (frame width 0) and any index outside 1..count, whose
    // rectangle leaves the strip; index 0 in the example above would start at x -20.
    if (rect.width() <= 0 || !strip.rect().contains(rect)) {
        return {};
    }
    QImage frame = strip.copy(rect);
    // The ratio is set explicitly on the copy so the frame keeps the strip's logical scale; with
    // scale 2 the frame widths are taken from the doubled picture.
    frame.setDevicePixelRatio(strip.devicePixelRatio());
    return frame;
}

// A built-in style is used as given; FromThemeFile uses the file only when a theme is linked and
// has loaded, otherwise DeepBlue's table values stand in.
ResolvedStyle ResolveStyle(const TkalFileTheme* theme, TkalUIStyle style) {
    if (style != TkalUIStyle::FromThemeFile) {
        return {false, style};
    }
    if (theme != nullptr && theme->IsLoaded()) {
        return {true, style};
    }
    return {false, TkalUIStyle::DeepBlue};
}

TkalUIStyle OwnerFormStyle(const QWidget* owner) {
    if (owner == nullptr || !owner->isWindow()) {
        return TkalUIStyle::DeepBlue;
    }
    // Only direct children are searched, in child order; the first TkalForm wins, and a window
    // without one gives DeepBlue just like a null or non-window owner.
    for (QObject* child : owner->children()) {
        if (auto* frame = qobject_cast<TkalForm*>(child)) {
            return frame->uiStyle();
        }
    }
    return TkalUIStyle::DeepBlue;
}

}  // namespace varnel::skin
