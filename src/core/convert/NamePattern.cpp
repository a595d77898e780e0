/*
 * Turns a name pattern into the folders and file name of one output. The constructor parses the
 * text once into pieces, runs of literal text (slashes kept) and fields, each with its
 * alternatives and width, and rejects bad syntax with the character where it sits. expand then
 * fills each field from the row's tags, file name or added-from folder, splits literals at slashes
 * into parts, and makes each part a usable name within the byte limit. The last part is cut to
 * leave room for the caller's suffix. The file also converts the taken-name policy to and from its
 * text.
 */
#include "convert/NamePattern.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "base/Error.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

// The order must match kFields, since fieldId returns an index into kFields that is compared with
// these values.
enum FieldId {
    kTitle,
    kArtist,
    kAlbum,
    kAlbumArtist,
    kYear,
    kGenre,
    kTrack,
    kDisc,
    kFilename,
    kFolder
};

struct FieldName {
    std::string_view name;
    std::string_view unknown;  // what an empty field gives
};

// When every alternative of a field is empty, the text used is the "unknown" of the last
// alternative.
constexpr std::array<FieldName, 10> kFields = {{
    {"title", ""},  // the file's name when the tag has none
    {"artist", "Unknown Artist"},
    {"album", "Unknown Album"},
    {"albumartist", "Unknown Album Artist"},
    {"year", "Unknown Year"},
    {"genre", "Unknown Genre"},
    {"track", "0"},
    {"disc", "0"},
    {"filename", ""},
    {"folder", ""},  // a file at the top of the folder it was added from
}};

// Padding widths run from 1 to this; the parser also takes at most two digits.
constexpr int kMaxWidth = 32;

// at counts from zero and the message counts from one, so at 0 reads "character 1".
[[noreturn]] void refuse(std::string_view pattern, const std::string& what, std::size_t at) {
    throw Error("Cannot use the name pattern \"" + std::string(pattern) + "\": " + what +
                " at character " + std::to_string(at + 1));
}

// An empty or unknown name gives -1, which the parser refuses.
int fieldId(std::string_view name) {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (kFields[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string stemOf(const std::string& path) {
    return fs::path(path).stem().string();
}

// The source's folders below the folder it was added from; empty when it is
// not below it.
std::vector<std::string> folderParts(const NameSource& source) {
    if (source.addedFrom.empty()) {
        return {};
    }
    // For example, path /music/a/b/x.flac added from /music gives "a/b", so the parts are
    // {"a","b"}. A file directly in /music gives ".", which is skipped, and one outside it gives
    // "..", which empties the result.
    const fs::path relative =
        fs::path(source.path)
            .lexically_normal()
            .parent_path()
            .lexically_relative(fs::path(source.addedFrom).lexically_normal());
    std::vector<std::string> parts;
    for (const fs::path& part : relative) {
        const std::string text = part.string();
        if (text == "..") {
            return {};
        }
        if (!text.empty() && text != ".") {
            parts.push_back(text);
        }
    }
    return parts;
}

std::string fieldValue(int id, const NameSource& source) {
    // Without tags, every tag field is empty and so falls to its alternatives or its unknown text.
    const AudioFileinfo empty;
    const AudioFileinfo& info = source.info != nullptr ? *source.info : empty;
    switch (id) {
        case kTitle: {
            std::string title = captionForTitle(info.Title);
            return title.empty() ? stemOf(source.path) : title;
        }
        case kArtist:
            return info.Artist;
        case kAlbum:
            return info.Album;
        case kAlbumArtist:
            return info.AlbumArtist;
        case kYear:
            return info.Year;
        case kGenre:
            return info.Genre;
        case kTrack:
            return info.Track;
        case kDisc:
            return info.Disc;
        case kFilename:
            return stemOf(source.path);
        // kFolder is filled by expand itself, never here.
        default:
            return {};
    }
}

// Only values that are all digits after trimming are padded. "7" at width 2 becomes "07", "123"
// stays "123", and "3/12" is returned untouched.
std::string padded(std::string value, int width) {
    const std::string trimmed = trimBlanksAndControls(value);
    if (width <= 0 || trimmed.empty() ||
        !std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return value;
    }
    if (trimmed.size() >= static_cast<std::size_t>(width)) {
        return trimmed;
    }
    return std::string(static_cast<std::size_t>(width) - trimmed.size(), '0') + trimmed;
}

// One part of a path as a name: nothing a name cannot hold, no blanks at
// its ends, never a folder's "." or "..".
std::string safePart(std::string_view text) {
    std::string part = trimBlanksAndControls(makeFileNameSafe(text));
    // A part that isUnusableFileTitle rejects, such as a lone dot name, becomes "_".
    if (!part.empty() && isUnusableFileTitle(part)) {
        part = "_";
    }
    return part;
}

}  // namespace

std::string cutAtCharacter(std::string_view name, std::size_t maxBytes) {
    if (name.size() <= maxBytes) {
        return std::string(name);
    }
    // Only reached when name is longer than maxBytes, so name[end] exists. For "é" (two bytes) cut
    // to 1, end steps from 1 back to 0 and gives "".
    std::size_t end = maxBytes;
    // Step back over the continuation bytes of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(name.substr(0, end));
}

NamePattern::NamePattern(std::string_view text) : text_(text) {
    if (text.empty()) {
        throw Error("Cannot use an empty name pattern");
    }
    // A part made only of literal text can be checked here. A part with a field is only known at
    // expansion, where safePart handles it.
    std::size_t partStart = 0;  // where the current folder or file part begins
    bool partHasField = false;
    std::string partLiteral;
    const auto endPart = [&](std::size_t at) {
        if (!partHasField && (partLiteral == "." || partLiteral == "..")) {
            refuse(text, "the part \"" + partLiteral + "\" leads out of the output folder",
                   partStart);
        }
        partStart = at + 1;
        partHasField = false;
        partLiteral.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') {
            refuse(text, "a NUL character", i);
        }
        if (c == '}') {
            refuse(text, "a \"}\" without its \"{\"", i);
        }
        // Consecutive literal characters, slashes included, gather in one piece. expand splits it
        // at the slashes.
        if (c != '{') {
            if (c == '/') {
                endPart(i);
            } else {
                partLiteral += c;
            }
            if (pieces_.empty() || pieces_.back().isField) {
                pieces_.push_back(Piece{});
            }
            pieces_.back().literal += c;
            continue;
        }
        // A "{" found before the next "}" means braces nest, which counts as unclosed.
        const std::size_t close = text.find_first_of("{}", i + 1);
        if (close == std::string_view::npos || text[close] != '}') {
            refuse(text, "a \"{\" that is not closed", i);
        }
        const std::string_view inside = text.substr(i + 1, close - i - 1);
        const std::size_t colon = inside.find(':');
        Piece piece;
        piece.isField = true;
        // "{track:02}" gives width 2. "0", "99" and "x" are refused, at the character after the
        // colon.
        if (colon != std::string_view::npos) {
            const std::string_view width = inside.substr(colon + 1);
            const bool digits = !width.empty() && width.size() <= 2 &&
                                std::all_of(width.begin(), width.end(),
                                            [](char d) { return d >= '0' && d <= '9'; });
            piece.field.width = digits ? std::stoi(std::string(width)) : 0;
            if (!digits || piece.field.width < 1 || piece.field.width > kMaxWidth) {
                refuse(text,
                       "the width \"" + std::string(width) + "\" is not a number from 1 to " +
                           std::to_string(kMaxWidth),
                       i + 1 + colon + 1);
            }
        }
        // Without a colon, substr to npos takes the whole text.
        const std::string_view names = inside.substr(0, colon);
        std::size_t from = 0;
        for (;;) {
            // When no bar is left, bar - from runs to the end of names. "a||b" meets an empty name
            // and is refused.
            const std::size_t bar = names.find('|', from);
            const std::string_view name = names.substr(from, bar - from);
            const int id = fieldId(name);
            if (id < 0) {
                refuse(text,
                       name.empty() ? std::string("an empty field")
                                    : "unknown field \"" + std::string(name) + "\"",
                       i + 1 + from);
            }
            piece.field.alternatives.push_back(id);
            if (bar == std::string_view::npos) {
                break;
            }
            from = bar + 1;
        }
        pieces_.push_back(std::move(piece));
        partHasField = true;
        // The loop's ++i then steps past the "}".
        i = close;
    }
    endPart(text.size());
}

std::vector<std::string> NamePattern::expand(const NameSource& source,
                                             std::size_t suffixBytes) const {
    // Starts with one open part, so a pattern with no slash gives one name.
    std::vector<std::string> parts(1);
    for (const Piece& piece : pieces_) {
        if (!piece.isField) {
            for (const char c : piece.literal) {
                if (c == '/') {
                    parts.emplace_back();
                } else {
                    parts.back() += c;
                }
            }
            continue;
        }
        // With the pattern "{folder}/{title}", a file in a/b gives a, b, an empty part, then the
        // title. The empty part is dropped below.
        if (piece.field.alternatives.front() == kFolder && piece.field.alternatives.size() == 1) {
            // The kept tree: its folders stay folders, each made safe alone.
            for (const std::string& folder : folderParts(source)) {
                parts.back() += folder;
                parts.emplace_back();
            }
            continue;
        }
        std::string value;
        for (const int id : piece.field.alternatives) {
            // As an alternative, the folders join with blanks into one name, for example "a b".
            if (id == kFolder) {
                const std::vector<std::string> folders = folderParts(source);
                for (const std::string& folder : folders) {
                    value += (value.empty() ? "" : " ") + folder;
                }
            } else {
                value = trimBlanksAndControls(fieldValue(id, source));
            }
            if (!value.empty()) {
                break;
            }
        }
        // {albumartist|artist} with both empty gives "Unknown Artist".
        if (value.empty()) {
            value = kFields[static_cast<std::size_t>(piece.field.alternatives.back())].unknown;
        }
        // A slash in a tag is part of a name, never a folder.
        parts.back() += makeFileNameSafe(padded(value, piece.field.width));
    }
    std::vector<std::string> result;
    // Parts that end up empty are dropped, and each remaining part is cut to the component limit.
    for (const std::string& part : parts) {
        std::string safe = safePart(part);
        if (!safe.empty()) {
            result.push_back(cutAtCharacter(safe, kMaxComponentBytes));
        }
    }
    // The stem is the last resort, and "_" is used when even that is unusable.
    if (result.empty()) {
        result.push_back(safePart(stemOf(source.path)));
        if (result.back().empty()) {
            result.back() = "_";
        }
    }
    // The suffix is capped at 254 bytes so that one byte is always left. A suffix of 10 bytes
    // leaves 245.
    const std::size_t room = kMaxComponentBytes - std::min(suffixBytes, kMaxComponentBytes - 1);
    std::string& name = result.back();
    name = cutAtCharacter(name, room);
    // A cut may leave blanks or only dots at the end.
    name = safePart(name);
    if (name.empty()) {
        name = "_";
    }
    return result;
}

// Matched exactly, so case and blanks count.
ExistingPolicy parseExistingPolicy(std::string_view text) {
    if (text == "new") {
        return ExistingPolicy::New;
    }
    if (text == "skip") {
        return ExistingPolicy::Skip;
    }
    if (text == "replace-older") {
        return ExistingPolicy::ReplaceOlder;
    }
    throw Error("Unknown choice for a taken output name: \"" + std::string(text) +
                "\" (new, skip or replace-older)");
}

std::string_view existingPolicyName(ExistingPolicy policy) {
    switch (policy) {
        case ExistingPolicy::Skip:
            return "skip";
        case ExistingPolicy::ReplaceOlder:
            return "replace-older";
        // Any other value, New included, reads as "new".
        default:
            return "new";
    }
}

}  // namespace varnel
