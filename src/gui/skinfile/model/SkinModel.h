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
    std::vector<SkinObjectDesc> objects;

    const SkinObjectDesc* find(std::string_view objectName) const;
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

// The picture a button shows in that state, after the fallbacks.
const ImageRef& imageFor(const SkinObjectDesc& object, ButtonState state);

// The file name of the double-resolution picture: "a/b.png" -> "a/b@2x.png".
std::string doubleResolutionName(const std::string& name);

const char* kindName(ObjectKind kind);

}  // namespace varnel::skinfile
