#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "joblist/AudioFileinfo.h"

namespace varnel {

// What a pattern's fields are filled from: a row's tags, its source, the
// folder it was added from, and its caption (what {title} gives when the
// pattern is the plain title).
struct NameSource {
    const AudioFileinfo* info = nullptr;
    std::string caption;
    std::string path;       // the source file
    std::string addedFrom;  // the folder the row was added from; empty for single files
};

// An output's path below the output folder, made from tags:
// "{albumartist|artist}/{album}/{track:02} - {title}". A "/" makes a folder;
// {field:0N} pads a number with zeros to N digits; a|b takes the first field
// that is not empty. Fields: title artist album albumartist year genre track
// disc filename (the source's name without extension) and folder (the
// source's folder below the one it was added from).
class NamePattern {
public:
    static constexpr std::string_view kDefault = "{title}";
    // The longest file or folder name most file systems take, in bytes.
    static constexpr std::size_t kMaxComponentBytes = 255;

    // Raises Error naming the place in the text of an unknown field, an
    // unclosed or stray brace, or a part that is "." or "..".
    explicit NamePattern(std::string_view text = kDefault);

    const std::string& text() const { return text_; }
    // The plain title: outputs are named as the caption alone, numbered from
    // before its first dot, as they always were.
    bool isPlainTitle() const { return text_ == kDefault; }

    // The folders and the file name without extension. No part is empty, "."
    // or "..", or holds a slash, NUL or another character names cannot hold;
    // an empty field gives "Unknown Artist" and the like. The file name is
    // cut so that it still fits with the longest suffix the caller adds.
    std::vector<std::string> expand(const NameSource& source, std::size_t suffixBytes = 0) const;

private:
    struct Field {
        std::vector<int> alternatives;  // field ids, first non-empty wins
        int width = 0;                  // zero-padded to this many digits
    };
    struct Piece {
        std::string literal;  // or, when empty and isField, a field
        bool isField = false;
        Field field;
    };

    std::string text_;
    std::vector<Piece> pieces_;
};

// Cuts a name to at most maxBytes bytes without splitting a UTF-8 character.
std::string cutAtCharacter(std::string_view name, std::size_t maxBytes);

// What happens when an output's name is taken.
enum class ExistingPolicy {
    New,           // the next free name (name_1, name_2 ...)
    Skip,          // the row is left "Skipped"
    ReplaceOlder,  // replaced as a whole when the source is newer, else skipped
};

// "new", "skip", "replace-older"; Error for anything else.
ExistingPolicy parseExistingPolicy(std::string_view text);
std::string_view existingPolicyName(ExistingPolicy policy);

}  // namespace varnel
