#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>

class QWidget;

namespace varnel::skin {
Q_NAMESPACE

// The look a skinned widget takes: one of five built-in styles, or the values
// of a theme file. Stored as one byte.
enum class TkalUIStyle : std::uint8_t {
    FromThemeFile = 0,
    MacOS = 1,
    WinXP = 2,
    DeepBlue = 3,
    Protein = 4,
    BlueGlass = 5,
};
Q_ENUM_NS(TkalUIStyle)

// How an element's value is held.
enum class ElementKind : std::uint8_t { Integer = 0, Color = 1, Image = 2, Boolean = 3 };

constexpr int kElementCount = 42;

// Element numbers the widgets use by name.
namespace element {
constexpr int TitleBarButtonImage = 5;
constexpr int TitleBarButtonTransparentBool = 6;
constexpr int TitleBarButtonLeftOffsetInt = 7;
constexpr int TitleBarButtonRightOffsetInt = 8;
constexpr int TitleBarButtonTopInt = 9;
constexpr int TitleBarLeftImage = 10;
constexpr int TitleBarClientImage = 11;
constexpr int TitleBarRightImage = 12;
constexpr int FormMinWidthInt = 13;
constexpr int FormRoundCornerInt = 14;
constexpr int FormBackgroundColor = 15;
constexpr int FormBorderColor = 16;
constexpr int FormBorderWidthInt = 17;
constexpr int MenuSelectedBorderColor = 18;
constexpr int MenuSelectedBackgroundColor = 19;
constexpr int MenuSelectedFontColor = 20;
constexpr int MenuBackgroundColor = 21;
constexpr int MenuFontColor = 22;
constexpr int MenuBarColor = 23;
constexpr int ControlBorderColor = 25;
constexpr int ScrollButtonImage = 38;
}  // namespace element

// The key under which a theme file stores element 1..42 ("FormBorderColor");
// empty for any other number.
QString elementKey(int element);
// The element's kind; Integer for numbers outside 1..42.
ElementKind elementKind(int element);

// The built-in styles in order, for switchers and exports.
inline constexpr TkalUIStyle kBuiltInStyles[] = {TkalUIStyle::MacOS, TkalUIStyle::WinXP,
                                                 TkalUIStyle::DeepBlue, TkalUIStyle::Protein,
                                                 TkalUIStyle::BlueGlass};
// "MacOS", "WinXP", ... and "FromThemeFile".
QString styleName(TkalUIStyle style);

// Lookups in the built-in table. A style outside 1..5 (after keeping the low
// seven bits) reads every element as the integer -1. Colours are integers with
// blue in bits 16..23, green in 8..15 and red in 0..7.
int GetThemeColor(TkalUIStyle style, int element);
int GetThemeInt(TkalUIStyle style, int element);
bool GetThemeBool(TkalUIStyle style, int element);

// The name of the bitmap resource of an image element ("WINXP_TITLEBTN"),
// empty when the element is no image or the style is not built in.
QString themeImageName(TkalUIStyle style, int element);

// Loads an image element into `bitmap`; leaves it unchanged when the element
// is no image. `scale` 2 gives the double-resolution picture.
void LoadThemeImage(TkalUIStyle style, int element, QImage* bitmap, int scale = 1);
// Frame `index` (from 1) of `count` equal frames of an image element; count 0
// loads the whole image.
void LoadThemeFrame(TkalUIStyle style, int element, QImage* bitmap, int index, int count,
                    int scale = 1);

// Frame `index` (from 1) of `count` equal frames side by side in a strip of
// `stripWidth` pixels: x from width*(index-1) to width*index, full height.
QRect frameRect(int stripWidth, int stripHeight, int index, int count);
// Copies that frame out of `strip`, in device pixels, keeping its pixel ratio.
QImage cutFrame(const QImage& strip, int index, int count);

class TkalFileTheme;

struct ResolvedStyle {
    bool useThemeFile = false;
    TkalUIStyle style = TkalUIStyle::DeepBlue;
};
// Which values a widget of style `style` pointing at `theme` really uses.
ResolvedStyle ResolveStyle(const TkalFileTheme* theme, TkalUIStyle style);

// The style a widget created on `owner` starts with: that of the first skinned
// frame among the direct children of a top-level owner, else DeepBlue.
TkalUIStyle OwnerFormStyle(const QWidget* owner);

}  // namespace varnel::skin
