#pragma once

// The skin description as data: what a skin file says about its forms and
// their objects, without any window. The parser and the hit test are plain
// C++ so that tests and the fuzzer call them without Qt.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::skinfile {

// A skin that cannot be used; the message names the file and the cause.
class SkinFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one description format version this reader understands.
inline constexpr int kSkinFormatVersion = 1;

// Bounds on what a description may hold; a file beyond them is refused.
struct SkinLimits {
    static constexpr std::size_t maxDescriptionBytes = 256 * 1024;
    static constexpr std::size_t maxLineLength = 1000;
    static constexpr std::size_t maxTextLength = 256;
    static constexpr int maxForms = 16;
    static constexpr int maxObjectsPerForm = 256;
    static constexpr int maxFormSide = 4096;
    static constexpr int maxFontSize = 200;
    static constexpr int maxRadius = 200;
    // A stretching object keeps at least this much of its length (or all of
    // it when it is shorter) however small the window gets.
    static constexpr int minStretchedSide = 24;
};

enum class ObjectKind { Button, Label, Progress, Value, Title, Minimize, Close, Slot };

// The look a button shows; each falls back to the one before when the skin
// gives no picture for it (Disabled and Hover to Normal, Pressed to Hover).
enum class ButtonState { Normal, Hover, Pressed, Disabled };

enum class Align { Left, Center, Right };
enum class ProgressFill { Clip, Stretch };
enum class OutlineKind { Rectangle, Rounded, Mask };

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    bool operator==(const Rect&) const = default;
};

// The window edges an object keeps its distance to when the window changes
// size. Kept to both edges of an axis, the object stretches along it; to
// neither, it keeps its centre where it was, moving by half the change. An
// object of a skin that says nothing stays where it was drawn.
struct Anchors {
    bool left = true;
    bool top = true;
    bool right = false;
    bool bottom = false;
    bool operator==(const Anchors&) const = default;
};

// A picture the description names, with the line that names it.
struct ImageRef {
    std::string name;
    int line = 0;
    bool empty() const { return name.empty(); }
};

// Text drawing of labels, values and titles. Colour is 0xAARRGGBB.
struct TextStyle {
    std::string font;  // empty: the skin's font
    int size = 12;
    std::uint32_t colour = 0xFF000000;
    Align align = Align::Left;
    bool bold = false;
    int indent = 0;  // pixels between the aligned edge and the text
};

struct SkinObjectDesc {
    std::string name;
    ObjectKind kind = ObjectKind::Button;
    Rect rect;
    int line = 0;  // of its [object] header
    std::string tooltip;
    std::string accessibleName;  // empty: the tooltip, else the name
    // Button, minimize and close pictures by ButtonState.
    std::array<ImageRef, 4> images;
    // Progress bar picture, and the picture of a value or label if any.
    ImageRef image;
    ProgressFill fill = ProgressFill::Clip;
    // Label and title text; for a value object, a pattern where "{value}"
    // stands for the value.
    std::string text;
    TextStyle style;
    Anchors anchors;

    bool clickable() const;
    std::string effectiveAccessibleName() const;
};

struct SkinFormDesc {
    std::string name;
    int line = 0;
    int width = 0;
    int height = 0;
    ImageRef background;
    OutlineKind outline = OutlineKind::Rectangle;
    int radius = 0;
    ImageRef mask;
    // The background's column and row that stretch when the window grows
    // (and are cut from when it shrinks); -1 when the form keeps its size.
    int stretchX = -1;
    int stretchY = -1;
    // The smallest window the skin allows; 0 when it leaves that to the layout.
    int minWidth = 0;
    int minHeight = 0;
    std::vector<SkinObjectDesc> objects;

    const SkinObjectDesc* find(std::string_view objectName) const;
    bool resizable() const { return stretchX >= 0 && stretchY >= 0; }
};

// The look of the program's own windows and widgets (dialogs, lists, boxes,
// message boxes), so that they match the face. Colours are 0xAARRGGBB.
struct WindowColours {
    std::uint32_t window = 0xFFF0F0F0;  // dialog faces
    std::uint32_t field = 0xFFFFFFFF;   // text fields and lists
    std::uint32_t text = 0xFF000000;
    std::uint32_t accent = 0xFF308CC6;  // selection, progress, the default button
    std::uint32_t border = 0xFFB4B4B4;  // frames and grid lines
    std::uint32_t header = 0xFFE8E8E8;  // list headers
    int spacing = 6;                    // pixels between the controls of a window
    bool operator==(const WindowColours&) const = default;
};

struct SkinDesc {
    int version = kSkinFormatVersion;
    std::string name;
    std::string font = "DejaVu Sans";
    // The look of the program's loose labels (TSkinLabel).
    TextStyle label;
    WindowColours windows;
    std::vector<SkinFormDesc> forms;

    const SkinFormDesc* find(std::string_view formName) const;
    // Every picture the description names, in order of appearance.
    std::vector<ImageRef> images() const;
};

// Reads a description. `source` names the skin file in messages, which read
// "SOURCE: line N: cause". Raises SkinFormatError.
SkinDesc parseSkinDescription(std::string_view text, const std::string& source);

// The index of the topmost object of the form at that point, given the
// objects' current rectangles (objects listed later lie above earlier ones;
// slots take no clicks); -1 when none.
int objectAt(const SkinFormDesc& form, const std::vector<Rect>& rects, int x, int y);

// The object's rectangle in a window of width x height, moved and stretched
// from its place in the form as its anchors say.
Rect placeObject(const SkinFormDesc& form, const SkinObjectDesc& object, int width, int height);

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The smallest window the form takes: its own size when it does not stretch;
// else as small as it goes before two objects that lie apart in the form
// meet, an object leaves the window, a stretching object shrinks below
// SkinLimits::minStretchedSide, the background is cut past its stretch line,
// or the skin's min-size is reached.
Size smallestSize(const SkinFormDesc& form);

// A part of the background picture (in form pixels) and where it is drawn.
struct BackgroundPiece {
    Rect from;
    Rect to;
    bool operator==(const BackgroundPiece&) const = default;
};

// How the background fills a window of width x height: the parts left of and
// above the stretch line stay, the parts right of and below it move with the
// window's right and bottom edges, and the line itself fills the gap a larger
// window opens. At the form's own size, one piece: the whole picture in place.
std::vector<BackgroundPiece> backgroundPieces(const SkinFormDesc& form, int width, int height);

// Edges a press near a window's border takes hold of, or'ed: a resizable
// window is taken by its border band, and by its corners over a longer stretch
// so that they are easy to hit.
enum Edge : unsigned { EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };
inline constexpr int kResizeBand = 5;
inline constexpr int kResizeCorner = 16;
unsigned resizeEdgesAt(int x, int y, int width, int height);

// The picture a button shows in that state, after the fallbacks.
const ImageRef& imageFor(const SkinObjectDesc& object, ButtonState state);

// The file name of the double-resolution picture: "a/b.png" -> "a/b@2x.png".
std::string doubleResolutionName(const std::string& name);

const char* kindName(ObjectKind kind);

}  // namespace varnel::skinfile
