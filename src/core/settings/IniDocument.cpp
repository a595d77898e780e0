/*
 * Keeps an INI file as its list of lines so that a rewrite changes only the lines it edits. parse
 * records whether a byte order mark was present and which line ending the file uses, then splits
 * the text into lines, and text() joins them back the same way. find locates a key within a
 * section, matching names without regard to ASCII case, and value and setValue build on it. The
 * check functions give the reason a name or value cannot be stored, or an empty string when it
 * can.
 */
#include "settings/IniDocument.h"

#include <algorithm>

namespace varnel {
namespace {

// UTF-8 byte order mark, kept across parse and text().
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string::npos;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char lowerAscii(char c) {
    // Only ASCII letters are folded; every other byte must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    // ranges::equal also compares lengths, so "ab" and "abc" differ.
    return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

bool isQuoted(std::string_view text) {
    // Both ends must hold the same quote character: 'a' is quoted, "a' is not, and a lone quote is
    // not.
    return text.size() >= 2 && isQuote(text.front()) && text.front() == text.back();
}

std::optional<std::string_view> sectionOf(std::string_view line) {
    const std::string_view text = trim(line);
    if (text.empty() || text.front() != '[') {
        return std::nullopt;
    }
    // The first "]" ends the name, so "[ a ] x" names section "a".
    const std::size_t close = text.find(']');
    if (close == npos) {
        return std::nullopt;
    }
    return trim(text.substr(1, close - 1));
}

// The position of the "=" of a key line, or npos for any other line.
std::size_t equalsSignOf(std::string_view line) {
    const std::string_view text = trim(line);
    // Comments, blank lines and section headers are not key lines.
    if (text.empty() || text.front() == ';' || text.front() == '#' || text.front() == '[') {
        return npos;
    }
    // The search runs on the untrimmed line, so the position indexes the stored text.
    const std::size_t equals = line.find('=');
    // A line such as "=x" has no key name and is not a key line.
    if (equals == npos || trim(line.substr(0, equals)).empty()) {
        return npos;
    }
    return equals;
}

std::string encodeValue(std::string_view value) {
    // Quotes are added only where decodeValue would otherwise change the value: for " a" it stores
    // "\" a\"", and for 'a' it stores "\"'a'\"", which decode back to the same text.
    const bool needsQuotes =
        !value.empty() && (isBlank(value.front()) || isBlank(value.back()) || isQuoted(value));
    return needsQuotes ? "\"" + std::string(value) + "\"" : std::string(value);
}

std::string_view decodeValue(std::string_view raw) {
    const std::string_view value = trim(raw);
    // Blanks at the ends are trimmed first, then one pair of matching quotes is removed.
    return isQuoted(value) ? value.substr(1, value.size() - 2) : value;
}

bool hasLineBreak(std::string_view text) {
    // The length 3 makes the view include the NUL, so an embedded NUL counts as a break.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != npos;
}

bool hasOuterBlanks(std::string_view text) {
    // Expects a non-empty text; both callers test for empty first.
    return isBlank(text.front()) || isBlank(text.back());
}

}  // namespace

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    if (text.starts_with(kByteOrderMark)) {
        doc.byteOrderMark_ = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t firstBreak = text.find('\n');
    // The line ending comes from the first line alone, and text() writes it after every line.
    if (firstBreak != npos && firstBreak > 0 && text[firstBreak - 1] == '\r') {
        doc.lineEnd_ = "\r\n";
    }
    // A final newline adds no empty line: "a\nb\n" and "a\nb" both give two lines and are both
    // written back as "a\nb\n".
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        doc.lines_.emplace_back(line);
        text.remove_prefix(end == npos ? text.size() : end + 1);
    }
    return doc;
}

std::string IniDocument::text() const {
    std::string out = byteOrderMark_ ? std::string(kByteOrderMark) : std::string();
    for (const std::string& line : lines_) {
        out += line;
        out += lineEnd_;
    }
    return out;
}

IniDocument::Position IniDocument::find(std::string_view section, std::string_view key) const {
    Position position{npos, npos};
    bool inSection = false;
    bool inFirstSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        if (const auto name = sectionOf(line)) {
            inSection = sameName(*name, section);
            // Only the first section of that name moves insertAfter, but the key is still searched
            // for in later sections of the same name.
            inFirstSection = inSection && position.insertAfter == npos;
            if (inFirstSection) {
                position.insertAfter = i;
            }
            continue;
        }
        // Lines outside a matching section are never taken as keys.
        const std::size_t equals = inSection ? equalsSignOf(line) : npos;
        if (equals == npos) {
            continue;
        }
        if (inFirstSection) {
            // insertAfter follows the last key line of the first matching section, so comments and
            // blank lines below its keys stay below a new key.
            position.insertAfter = i;
        }
        if (sameName(trim(std::string_view(line).substr(0, equals)), key)) {
            position.keyLine = i;
            // The first match wins; any later duplicate of the key is ignored.
            return position;
        }
    }
    return position;
}

std::optional<std::string> IniDocument::value(std::string_view section,
                                              std::string_view key) const {
    const Position position = find(section, key);
    if (position.keyLine == npos) {
        return std::nullopt;
    }
    const std::string_view line = lines_[position.keyLine];
    // The value is everything after the first "=", so a "=" inside a value survives.
    return std::string(decodeValue(line.substr(equalsSignOf(line) + 1)));
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    const Position position = find(section, key);
    const std::string encoded = encodeValue(value);
    if (position.keyLine != npos) {
        // Keep the user's spelling of the key and spacing around "=".
        std::string& line = lines_[position.keyLine];
        // The blanks after "=" are kept: "Key = old" becomes "Key = new".
        std::size_t start = equalsSignOf(line) + 1;
        while (start < line.size() && isBlank(line[start])) {
            ++start;
        }
        line = line.substr(0, start) + encoded;
        return;
    }
    std::string keyLine = std::string(key) + "=" + encoded;
    if (position.insertAfter != npos) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(position.insertAfter + 1),
                      std::move(keyLine));
        return;
    }
    // A blank line is added before the new section unless the last line is already blank.
    if (!lines_.empty() && !trim(lines_.back()).empty()) {
        lines_.emplace_back();
    }
    // The section name is written as given; checkSection is a separate call.
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(keyLine));
}

std::string IniDocument::checkSection(std::string_view section) {
    if (section.empty() || hasOuterBlanks(section)) {
        return "the section name is empty or has blanks at its ends";
    }
    if (hasLineBreak(section) || section.find(']') != npos) {
        return "a section name cannot hold a line break or \"]\"";
    }
    return {};
}

std::string IniDocument::checkKey(std::string_view key) {
    if (key.empty() || hasOuterBlanks(key)) {
        return "the key name is empty or has blanks at its ends";
    }
    if (hasLineBreak(key) || key.find('=') != npos || key.front() == '[' || key.front() == ';' ||
        key.front() == '#') {
        return "a key name cannot hold a line break or \"=\", or start with \"[\", \";\" or \"#\"";
    }
    return {};
}

std::string IniDocument::checkValue(std::string_view value) {
    // The stored text is split at line breaks, so a value holding one would come back cut.
    return hasLineBreak(value) ? "a value cannot hold a line break" : std::string();
}

}  // namespace varnel
