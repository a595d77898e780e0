// Reading the text of a skin description into a SkinDesc.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "skinfile/model/SkinModel.h"

namespace varnel::skinfile {
namespace {

// One "key = value" line of a section, kept with its line number so that a later check can name
// the line it came from.
struct Entry {
    std::string key;
    std::string value;
    int line = 0;
};

// None is the state before the first header and between sections; a key read while in it is
// refused.
enum class SectionType { None, Skin, Form, Object };

// A section is collected in full before any of it is read, so that keys may come in any order and
// duplicate keys are caught before they are read.
struct Section {
    SectionType type = SectionType::None;
    std::string name;
    int line = 0;
    std::vector<Entry> entries;
};

// Single pass over the text: run() splits lines, collects each section, and hands it to readSkin,
// readForm or readObject when the next header or the end arrives. source_ is held by reference, so
// the caller's string must outlive the parser.
class Parser {
public:
    Parser(std::string_view text, const std::string& source) : text_(text), source_(source) {}

    SkinDesc run();

private:
    // Every refusal goes through here, so all messages share the "SOURCE: line N: cause" form;
    // being [[noreturn]], callers need no value after a failed check.
    [[noreturn]] void fail(int line, const std::string& cause) const {
        throw SkinFormatError(source_ + ": line " + std::to_string(line) + ": " + cause);
    }
    [[noreturn]] void fail(const Entry& e, const std::string& cause) const { fail(e.line, cause); }

    void openSection(std::string_view header, int line);
    void closeSection();
    void readSkin(const Section& s);
    void readForm(const Section& s);
    void readObject(const Section& s);

    int number(const Entry& e, std::string_view word, int low, int high) const;
    std::vector<std::string_view> words(const Entry& e, std::size_t count) const;
    std::uint32_t colour(const Entry& e) const;
    // The window colour a [skin] key sets, or nullptr.
    std::uint32_t* windowColour(const std::string& key);
    ImageRef image(const Entry& e) const;
    std::string text(const Entry& e) const;
    Anchors anchors(const Entry& e) const;
    bool styleKey(const Entry& e, TextStyle& style) const;

    // Views into the caller's text; they are valid only while run() is working.
    std::string_view text_;
    const std::string& source_;
    SkinDesc desc_;
    Section section_;
    bool sawSkin_ = false;
};

// Strips spaces, tabs and carriage returns at both ends; dropping '\r' lets files with CRLF line
// ends read the same as LF ones.
std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Form and object names: 1 to 64 characters, each a letter, digit, '_', '-' or '.'; an empty name
// (a header with no name) fails here.
bool validName(std::string_view name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
}

// Example: a 70-byte value shows its first 64 bytes and then "...", and a tab in it shows as '?'.
std::string quoted(std::string_view s) {
    // Messages quote what the file said; keep them short and printable.
    std::string out = "\"";
    for (char c : s.substr(0, 64)) {
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    if (s.size() > 64) {
        out += "...";
    }
    return out + "\"";
}

SkinDesc Parser::run() {
    // The size is checked before any line is split, so an oversized file is refused without being
    // scanned.
    if (text_.size() > SkinLimits::maxDescriptionBytes) {
        throw SkinFormatError(source_ + ": the skin description is larger than " +
                              std::to_string(SkinLimits::maxDescriptionBytes) + " bytes");
    }
    bool sawVersion = false;
    int lineNo = 0;
    std::size_t pos = 0;
    // Each turn takes one line ending at '\n' or at the end of the text; after a final '\n', pos
    // equals the size and the loop stops without an extra empty line.
    while (pos < text_.size()) {
        std::size_t end = text_.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        std::string_view raw = text_.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (raw.size() > SkinLimits::maxLineLength) {
            fail(lineNo,
                 "line longer than " + std::to_string(SkinLimits::maxLineLength) + " characters");
        }
        // A UTF-8 byte order mark is dropped, but only at the start of the first line.
        if (lineNo == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF") {
            raw.remove_prefix(3);
        }
        if (raw.find('\0') != std::string_view::npos) {
            fail(lineNo, "the description holds a zero byte");
        }
        const std::string_view line = trim(raw);
        // '#' and ';' mark a comment only as a line's first non-blank character; a '#' later in
        // the line stays part of the value, which colours such as "#336699" need.
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        // The first line that is neither blank nor a comment must be the version line; the version
        // is whatever follows the magic word, with blanks trimmed, and must equal
        // kSkinFormatVersion exactly.
        if (!sawVersion) {
            constexpr std::string_view magic = "varnel-skin";
            if (line.substr(0, magic.size()) != magic) {
                fail(lineNo, "the description must start with \"varnel-skin " +
                                 std::to_string(kSkinFormatVersion) + "\"");
            }
            const std::string_view v = trim(line.substr(magic.size()));
            if (v != std::to_string(kSkinFormatVersion)) {
                fail(lineNo, "unsupported skin format version " + quoted(v) +
                                 " (this program reads version " +
                                 std::to_string(kSkinFormatVersion) + ")");
            }
            sawVersion = true;
            continue;
        }
        // The previous section is read before the new one opens. openSection relies on this: a
        // form that just ended is already in desc_.forms for the duplicate-name check, and an
        // object finds its form as forms.back().
        if (line.front() == '[') {
            if (line.back() != ']') {
                fail(lineNo, "section header without closing \"]\"");
            }
            closeSection();
            openSection(trim(line.substr(1, line.size() - 2)), lineNo);
            continue;
        }
        // The split is at the first '=', so a value may itself hold '=' characters.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            fail(lineNo, "expected \"key = value\", found " + quoted(line));
        }
        if (section_.type == SectionType::None) {
            fail(lineNo, "key outside a section");
        }
        Entry e{std::string(trim(line.substr(0, eq))), std::string(trim(line.substr(eq + 1))),
                lineNo};
        if (e.key.empty()) {
            fail(lineNo, "empty key");
        }
        // Keys are compared as written, so each key may appear at most once in a section; the
        // message names the line where the key was first given.
        for (const Entry& other : section_.entries) {
            if (other.key == e.key) {
                fail(lineNo, "key " + quoted(e.key) + " given twice (first on line " +
                                 std::to_string(other.line) + ")");
            }
        }
        section_.entries.push_back(std::move(e));
    }
    // A text holding only blanks and comments never reaches the version line, so it counts as
    // empty.
    if (!sawVersion) {
        throw SkinFormatError(source_ + ": the skin description is empty");
    }
    // The last section has no following header, so it is read here; readObject and readForm may
    // still throw at this point.
    closeSection();
    if (desc_.forms.empty()) {
        throw SkinFormatError(source_ + ": the skin has no form");
    }
    return std::move(desc_);
}

// The header's first word is the section type and the rest, trimmed, is the name: "[form   main]"
// gives type "form" and name "main".
void Parser::openSection(std::string_view header, int line) {
    const std::size_t space = header.find_first_of(" \t");
    const std::string_view type = header.substr(0, space);
    const std::string_view name =
        space == std::string_view::npos ? std::string_view() : trim(header.substr(space));
    section_ = Section{};
    section_.line = line;
    // [skin] has to come before every form because readObject copies the label colour and size
    // from desc_.label into each object as it is read.
    if (type == "skin") {
        if (!name.empty()) {
            fail(line, "[skin] takes no name");
        }
        if (sawSkin_) {
            fail(line, "second [skin] section");
        }
        if (!desc_.forms.empty()) {
            fail(line, "[skin] must come before the forms");
        }
        sawSkin_ = true;
        section_.type = SectionType::Skin;
        return;
    }
    if (type != "form" && type != "object") {
        fail(line, "unknown section " + quoted(type) + " (expected skin, form or object)");
    }
    if (!validName(name)) {
        fail(line, "invalid " + std::string(type) + " name " + quoted(name) +
                       " (letters, digits, \"_\", \"-\", \".\"; at most 64)");
    }
    section_.name = std::string(name);
    if (type == "form") {
        // Only closed forms are in desc_.forms, but run() has closed the previous section before
        // this call, so every earlier form is checked.
        if (desc_.find(name)) {
            fail(line, "form " + quoted(name) + " defined twice");
        }
        if (static_cast<int>(desc_.forms.size()) >= SkinLimits::maxForms) {
            fail(line, "more than " + std::to_string(SkinLimits::maxForms) + " forms");
        }
        section_.type = SectionType::Form;
        return;
    }
    // An object belongs to the latest form; the form is closed and pushed when the object's header
    // opens, so forms.back() is that form.
    if (desc_.forms.empty()) {
        fail(line, "object " + quoted(name) + " before any [form]");
    }
    const SkinFormDesc& form = desc_.forms.back();
    if (const SkinObjectDesc* other = form.find(name)) {
        fail(line, "object " + quoted(name) + " defined twice in form " + quoted(form.name) +
                       " (first on line " + std::to_string(other->line) + ")");
    }
    // The count is taken before this object is added, so a form holds at most maxObjectsPerForm
    // objects.
    if (static_cast<int>(form.objects.size()) >= SkinLimits::maxObjectsPerForm) {
        fail(line, "more than " + std::to_string(SkinLimits::maxObjectsPerForm) +
                       " objects in form " + quoted(form.name));
    }
    section_.type = SectionType::Object;
}

// Resetting section_ after reading keeps a section from being read twice, for example when run()
// calls closeSection at the end.
void Parser::closeSection() {
    switch (section_.type) {
        case SectionType::None:
            break;
        case SectionType::Skin:
            readSkin(section_);
            break;
        case SectionType::Form:
            readForm(section_);
            break;
        case SectionType::Object:
            readObject(section_);
            break;
    }
    section_ = Section{};
}

// from_chars accepts no leading blank or '+', and a value too large for int gives an error code,
// so both fail as "not a whole number". The bounds are inclusive: with 4 to 200, "12px" stops at
// 'p' and is refused, and "201" is out of range.
int Parser::number(const Entry& e, std::string_view word, int low, int high) const {
    int value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) {
        fail(e, e.key + ": " + quoted(word) + " is not a whole number");
    }
    if (value < low || value > high) {
        fail(e, e.key + ": " + std::to_string(value) + " is outside " + std::to_string(low) +
                    " to " + std::to_string(high));
    }
    return value;
}

// Splits the value at blanks and requires exactly count words. The loop stops once it has count +
// 1 words, so "size = 320 200 10" fails after three words, and an empty value gives zero words and
// also fails.
std::vector<std::string_view> Parser::words(const Entry& e, std::size_t count) const {
    std::vector<std::string_view> out;
    std::string_view rest = e.value;
    while (!rest.empty()) {
        rest = trim(rest);
        const std::size_t space = rest.find_first_of(" \t");
        out.push_back(rest.substr(0, space));
        if (space == std::string_view::npos || out.size() > count) {
            break;
        }
        rest = rest.substr(space);
        rest = trim(rest);
    }
    if (out.size() != count) {
        fail(e,
             e.key + ": expected " + std::to_string(count) + " values, found " + quoted(e.value));
    }
    return out;
}

// The hex test starts after the first character (the '#'); std::min keeps that start inside an
// empty value.
std::uint32_t Parser::colour(const Entry& e) const {
    const std::string_view v = e.value;
    const bool hex = std::all_of(v.begin() + std::min<std::size_t>(1, v.size()), v.end(),
                                 [](unsigned char c) { return std::isxdigit(c) != 0; });
    // Example: "#336699" is read as 0x336699 and gets opaque alpha, giving 0xFF336699; "#80336699"
    // is kept as written. Eight hex digits always fit in 32 bits.
    if (v.empty() || v.front() != '#' || !hex || (v.size() != 7 && v.size() != 9)) {
        fail(e, e.key + ": " + quoted(v) + " is not a colour (#rrggbb or #aarrggbb)");
    }
    std::uint32_t value = 0;
    std::from_chars(v.data() + 1, v.data() + v.size(), value, 16);
    return v.size() == 7 ? (0xFF000000u | value) : value;
}

// Names are relative paths inside the skin made of a narrow set of characters. '@' is allowed for
// double-resolution names. An absolute path, "..", "//", a bare ".png" (size must exceed 4), or
// more than 200 bytes is refused.
ImageRef Parser::image(const Entry& e) const {
    const std::string_view v = e.value;
    const bool safeChars = std::all_of(v.begin(), v.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == '/' || c == '@';
    });
    const bool endsPng = v.size() > 4 && v.substr(v.size() - 4) == ".png";
    if (!safeChars || !endsPng || v.size() > 200 || v.front() == '/' ||
        v.find("..") != std::string_view::npos || v.find("//") != std::string_view::npos) {
        fail(e, e.key + ": " + quoted(v) +
                    " is not an image name (a .png file in the skin; letters, digits, "
                    "\"_\", \"-\", \".\", \"/\")");
    }
    return ImageRef{std::string(v), e.line};
}

// The value has already been trimmed, so outer quotes are the only way to keep blanks at its ends.
// A lone '"' is shorter than two characters and is kept as is. The length limit counts bytes after
// the quotes are removed.
std::string Parser::text(const Entry& e) const {
    std::string_view v = e.value;
    // Quotes keep blanks at either end ("Artist: ").
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        v = v.substr(1, v.size() - 2);
    }
    if (v.size() > SkinLimits::maxTextLength) {
        fail(e,
             e.key + ": text longer than " + std::to_string(SkinLimits::maxTextLength) + " bytes");
    }
    return std::string(v);
}

// The result starts from all edges off, not from the Anchors defaults, so "right" alone keeps only
// the right edge. Example: "left right" stretches across and keeps the vertical centre.
Anchors Parser::anchors(const Entry& e) const {
    // Only the edges named are kept; "none" keeps the object centred.
    Anchors out{false, false, false, false};
    // "none" is accepted only as the whole value; "none left" fails because "none" is not an edge
    // word.
    if (e.value == "none") {
        return out;
    }
    std::string_view rest = e.value;
    int count = 0;
    while (!(rest = trim(rest)).empty()) {
        const std::size_t space = rest.find_first_of(" \t");
        const std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space);
        bool* edge = word == "left"     ? &out.left
                     : word == "top"    ? &out.top
                     : word == "right"  ? &out.right
                     : word == "bottom" ? &out.bottom
                                        : nullptr;
        if (edge == nullptr) {
            fail(e, "anchor: " + quoted(word) + " is not left, top, right, bottom or none");
        }
        if (*edge) {
            fail(e, "anchor: " + quoted(word) + " given twice");
        }
        *edge = true;
        ++count;
    }
    // A value with no words (an empty "anchor =") is refused instead of silently centring the
    // object.
    if (count == 0) {
        fail(e, "anchor: name the edges the object keeps (left, top, right, bottom) or none");
    }
    return out;
}

// Returns false for a key that is not a style key, so the caller can report it in its own terms; a
// style key with a bad value still fails here.
bool Parser::styleKey(const Entry& e, TextStyle& style) const {
    if (e.key == "font") {
        style.font = text(e);
    } else if (e.key == "font-size") {
        style.size = number(e, e.value, 4, SkinLimits::maxFontSize);
    } else if (e.key == "colour" || e.key == "color") {
        style.colour = colour(e);
    } else if (e.key == "align") {
        if (e.value == "left") {
            style.align = Align::Left;
        } else if (e.value == "center" || e.value == "centre") {
            style.align = Align::Center;
        } else if (e.value == "right") {
            style.align = Align::Right;
        } else {
            fail(e, "align: " + quoted(e.value) + " is not left, center or right");
        }
    } else if (e.key == "indent") {
        style.indent = number(e, e.value, 0, SkinLimits::maxFormSide);
    } else if (e.key == "weight") {
        if (e.value != "normal" && e.value != "bold") {
            fail(e, "weight: " + quoted(e.value) + " is not normal or bold");
        }
        style.bold = e.value == "bold";
    } else {
        return false;
    }
    return true;
}

// Each table entry pairs a [skin] key with the WindowColours field it sets; the returned pointer
// points into desc_, which is why this method is not const.
std::uint32_t* Parser::windowColour(const std::string& key) {
    WindowColours& w = desc_.windows;
    const std::pair<const char*, std::uint32_t*> keys[] = {
        {"window-colour", &w.window}, {"field-colour", &w.field},   {"text-colour", &w.text},
        {"accent-colour", &w.accent}, {"border-colour", &w.border}, {"header-colour", &w.header},
    };
    for (const auto& [name, colour] : keys) {
        if (key == name) {
            return colour;
        }
    }
    return nullptr;
}

// Runs when [skin] closes, which openSection ensures happens before any form opens.
void Parser::readSkin(const Section& s) {
    for (const Entry& e : s.entries) {
        if (e.key == "name") {
            desc_.name = text(e);
        } else if (e.key == "font") {
            desc_.font = text(e);
        } else if (e.key == "spacing") {
            desc_.windows.spacing = number(e, e.value, 0, 32);
        } else if (std::uint32_t* colour = windowColour(e.key)) {
            *colour = this->colour(e);
        } else if (e.key.rfind("label-", 0) == 0) {
            Entry inner = e;
            inner.key = e.key.substr(6);
            if (inner.key == "font" || !styleKey(inner, desc_.label)) {
                fail(e, "unknown key " + quoted(e.key) + " in [skin]");
            }
        } else {
            fail(e, "unknown key " + quoted(e.key) + " in [skin]");
        }
    }
}

// Keys are read in file order and the cross-checks follow the loop, because size may come after
// stretch or min-size. The Entry pointers point into s.entries, which does not change while this
// runs.
void Parser::readForm(const Section& s) {
    SkinFormDesc form;
    form.name = s.name;
    form.line = s.line;
    bool sawSize = false;
    const Entry* stretch = nullptr;
    const Entry* minSize = nullptr;
    for (const Entry& e : s.entries) {
        if (e.key == "size") {
            const auto w = words(e, 2);
            form.width = number(e, w[0], 1, SkinLimits::maxFormSide);
            form.height = number(e, w[1], 1, SkinLimits::maxFormSide);
            sawSize = true;
        } else if (e.key == "background") {
            form.background = image(e);
        } else if (e.key == "outline") {
            const std::string_view v = e.value;
            const std::size_t space = v.find_first_of(" \t");
            const std::string_view type = v.substr(0, space);
            if (type == "rectangle" && space == std::string_view::npos) {
                form.outline = OutlineKind::Rectangle;
            } else if (type == "round" && space != std::string_view::npos) {
                form.outline = OutlineKind::Rounded;
                form.radius = number(e, trim(v.substr(space)), 0, SkinLimits::maxRadius);
            } else if (type == "mask" && space != std::string_view::npos) {
                form.outline = OutlineKind::Mask;
                Entry inner = e;
                inner.value = std::string(trim(v.substr(space)));
                form.mask = image(inner);
            } else {
                fail(e, "outline: " + quoted(v) +
                            " is not \"rectangle\", \"round RADIUS\" or \"mask IMAGE\"");
            }
        } else if (e.key == "stretch") {
            const auto w = words(e, 2);
            form.stretchX = number(e, w[0], 0, SkinLimits::maxFormSide - 1);
            form.stretchY = number(e, w[1], 0, SkinLimits::maxFormSide - 1);
            stretch = &e;
        } else if (e.key == "min-size") {
            const auto w = words(e, 2);
            form.minWidth = number(e, w[0], 1, SkinLimits::maxFormSide);
            form.minHeight = number(e, w[1], 1, SkinLimits::maxFormSide);
            minSize = &e;
        } else {
            fail(e, "unknown key " + quoted(e.key) + " in [form " + form.name + "]");
        }
    }
    if (!sawSize) {
        fail(s.line, "form " + quoted(form.name) + " has no size");
    }
    const std::string size = std::to_string(form.width) + " x " + std::to_string(form.height);
    // The stretch line is a column and row of the background, so it must lie strictly inside the
    // size: with size 400 300, "stretch = 400 10" is refused.
    if (stretch && (form.stretchX >= form.width || form.stretchY >= form.height)) {
        fail(*stretch, "stretch: the line lies outside the window (" + size + ")");
    }
    if (minSize && (form.minWidth > form.width || form.minHeight > form.height)) {
        fail(*minSize, "min-size: larger than the window (" + size + ")");
    }
    // min-size is allowed only on a form that stretches, because a form without stretch keeps its
    // own size.
    if (minSize && !stretch) {
        fail(*minSize, "min-size: the form does not stretch (give \"stretch = X Y\")");
    }
    desc_.forms.push_back(std::move(form));
}

// Runs when the object's section closes, while its form is still the last one in desc_.forms;
// openSection has already checked that a form exists.
void Parser::readObject(const Section& s) {
    SkinFormDesc& form = desc_.forms.back();
    SkinObjectDesc obj;
    obj.name = s.name;
    obj.line = s.line;
    // Objects start with the skin's label colour and size; font, alignment, weight and indent keep
    // the TextStyle defaults unless the object sets them.
    obj.style.colour = desc_.label.colour;
    obj.style.size = desc_.label.size;

    const Entry* kind = nullptr;
    // The kind is found in a first pass, so the other keys can be checked against it wherever
    // "kind" appears in the section. Duplicate keys were refused while reading, so there is at
    // most one.
    for (const Entry& e : s.entries) {
        if (e.key == "kind") {
            kind = &e;
        }
    }
    if (!kind) {
        fail(s.line, "object " + quoted(obj.name) + " has no kind");
    }
    static constexpr ObjectKind kinds[] = {
        ObjectKind::Button, ObjectKind::Label,    ObjectKind::Progress, ObjectKind::Value,
        ObjectKind::Title,  ObjectKind::Minimize, ObjectKind::Close,    ObjectKind::Slot};
    bool known = false;
    // The value is compared with kindName of each kind; a match sets obj.kind.
    for (ObjectKind k : kinds) {
        if (kind->value == kindName(k)) {
            obj.kind = k;
            known = true;
        }
    }
    if (!known) {
        fail(*kind, "unknown kind " + quoted(kind->value) +
                        " (button, label, progress, value, title, minimize, close, slot)");
    }
    const bool buttonLike = obj.kind == ObjectKind::Button || obj.kind == ObjectKind::Minimize ||
                            obj.kind == ObjectKind::Close;
    const bool textual = obj.kind == ObjectKind::Label || obj.kind == ObjectKind::Value ||
                         obj.kind == ObjectKind::Title;

    bool sawRect = false;
    // A key is accepted only for the kinds it applies to, so for example "normal" on a label or
    // "tooltip" on a slot is refused. For textual kinds, any other key is tried as a style key
    // before it is refused.
    for (const Entry& e : s.entries) {
        bool accepted = true;
        if (e.key == "kind") {
        } else if (e.key == "rect") {
            const auto w = words(e, 4);
            // Position may be 0 but width and height must be at least 1, so an object never has an
            // empty rectangle.
            obj.rect.x = number(e, w[0], 0, SkinLimits::maxFormSide);
            obj.rect.y = number(e, w[1], 0, SkinLimits::maxFormSide);
            obj.rect.width = number(e, w[2], 1, SkinLimits::maxFormSide);
            obj.rect.height = number(e, w[3], 1, SkinLimits::maxFormSide);
            sawRect = true;
        } else if (e.key == "anchor") {
            obj.anchors = anchors(e);
        } else if (e.key == "tooltip" && obj.kind != ObjectKind::Slot) {
            obj.tooltip = text(e);
        } else if (e.key == "accessible" && obj.kind != ObjectKind::Slot) {
            obj.accessibleName = text(e);
        } else if (buttonLike && e.key == "normal") {
            obj.images[static_cast<int>(ButtonState::Normal)] = image(e);
        } else if (buttonLike && e.key == "hover") {
            obj.images[static_cast<int>(ButtonState::Hover)] = image(e);
        } else if (buttonLike && e.key == "pressed") {
            obj.images[static_cast<int>(ButtonState::Pressed)] = image(e);
        } else if (buttonLike && e.key == "disabled") {
            obj.images[static_cast<int>(ButtonState::Disabled)] = image(e);
        } else if ((obj.kind == ObjectKind::Progress || textual) && e.key == "image") {
            obj.image = image(e);
        } else if (obj.kind == ObjectKind::Progress && e.key == "fill") {
            if (e.value == "clip") {
                obj.fill = ProgressFill::Clip;
            } else if (e.value == "stretch") {
                obj.fill = ProgressFill::Stretch;
            } else {
                fail(e, "fill: " + quoted(e.value) + " is not clip or stretch");
            }
        } else if (textual && e.key == "text") {
            obj.text = text(e);
        } else if (textual) {
            accepted = styleKey(e, obj.style);
        } else {
            accepted = false;
        }
        if (!accepted) {
            fail(e, "key " + quoted(e.key) + " does not apply to a " + kindName(obj.kind));
        }
    }
    if (!sawRect) {
        fail(s.line, "object " + quoted(obj.name) + " has no rect");
    }
    // The rectangle must fit the form's own size. Each side is at most 4096, so the sums cannot
    // overflow. Example: in a 320-wide form, x 300 with width 30 reaches 330 and is refused.
    if (obj.rect.x + obj.rect.width > form.width || obj.rect.y + obj.rect.height > form.height) {
        fail(s.line, "object " + quoted(obj.name) + " lies outside the window (" +
                         std::to_string(form.width) + " x " + std::to_string(form.height) + ")");
    }
    // images[0] is the Normal state, the picture the other states fall back to, so a button-like
    // object must name it.
    if (buttonLike && obj.images[0].empty()) {
        fail(s.line, "button " + quoted(obj.name) + " has no normal image");
    }
    if (obj.kind == ObjectKind::Progress && obj.image.empty()) {
        fail(s.line, "progress bar " + quoted(obj.name) + " has no image");
    }
    form.objects.push_back(std::move(obj));
}

}  // namespace

// Each call uses a new parser, so no state carries from one description to the next.
SkinDesc parseSkinDescription(std::string_view text, const std::string& source) {
    return Parser(text, source).run();
}

}  // namespace varnel::skinfile
