#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// The text of an INI file, kept line for line so that a hand-edited file keeps
// its comments, blank lines, unknown sections and keys, and the spelling of its
// names when a value is changed.
//
// Reading follows the Windows profile rules: section and key names match
// without regard to (ASCII) case and without the blanks around them; a key is
// the text before the first "=", its value the text after it, trimmed; a value
// in a matching pair of quotes loses them; where a key occurs twice the first
// one counts, also across repeated sections. Lines starting with ";" or "#" are
// comments. A UTF-8 byte order mark and CRLF line ends are read and kept.
class IniDocument {
public:
    IniDocument() = default;
    static IniDocument parse(std::string_view text);

    // The file's text: every line ended by the document's line end.
    std::string text() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Changes the value in place, or adds the key at the end of its section, or
    // adds the section at the end of the text. The value is quoted where reading
    // would otherwise change it (blanks at its ends, quotes around it).
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    // Why a name or value cannot be stored without breaking the file's lines, or
    // empty when it can.
    static std::string checkSection(std::string_view section);
    static std::string checkKey(std::string_view key);
    static std::string checkValue(std::string_view value);

private:
    // Index of the line holding the key, or of the header after which it would
    // go; npos for both when the section is missing.
    struct Position {
        std::size_t keyLine;
        std::size_t insertAfter;
    };
    Position find(std::string_view section, std::string_view key) const;

    std::vector<std::string> lines_;
    std::string lineEnd_ = "\n";
    bool byteOrderMark_ = false;
};

}  // namespace varnel
