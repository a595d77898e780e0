/*
 * Parses and renders the bodies of the ASF objects that carry attributes (content description,
 * extended content description, header extension, metadata library) and the picture value, plus
 * UTF-16 text helpers. Each parse walks a Cursor over a body; on a short read it sets complete to
 * false and keeps what it read before. Each render writes the same fields in the same order and
 * wraps them with renderObject, which adds the GUID and total size. Names and texts stay raw
 * UTF-16LE bytes in the parsed structures and are decoded only through decodeString,
 * descriptorText and descriptorNumber.
 */
#include <algorithm>
#include <cctype>

#include "tags/TextEncoding.h"
#include "tags/wma/AsfFormat.h"

namespace varnel::asf {
namespace {

// Byte widths of the numeric descriptor types; any other type gives 0, so storedNumber declines
// it.
std::size_t numberSize(std::uint16_t type) {
    switch (type) {
        case kWord:
            return 2;
        case kDword:
            return 4;
        case kQword:
            return 8;
        default:
            return 0;
    }
}

// Reads the first size bytes little-endian and ignores any beyond; a DWORD value 05 00 00 00 gives
// 5, and a value shorter than its type gives nothing.
std::optional<std::uint64_t> storedNumber(const Descriptor& descriptor) {
    const std::size_t size = numberSize(descriptor.type);
    if (size == 0 || descriptor.value.size() < size) {
        return std::nullopt;
    }
    return littleEndian(std::string_view(descriptor.value).substr(0, size));
}

}  // namespace

std::string renderObject(const Guid& guid, std::string_view body) {
    std::string out(reinterpret_cast<const char*>(guid.data()), guid.size());
    // The size field counts the GUID and itself: a 10-byte body is written as kObjectHeaderSize +
    // 10.
    appendLittleEndian(out, kObjectHeaderSize + body.size(), 8);
    out += body;
    return out;
}

std::string encodeString(std::string_view utf8) {
    // Appends one zero UTF-16 unit as the terminator.
    return text::utf8ToUtf16(utf8) + std::string(2, '\0');
}

std::string decodeString(std::string_view utf16) {
    std::size_t end = 0;
    // Steps two bytes at a time to the first zero unit at an even offset; with no terminator the
    // whole text is taken, and an odd last byte is dropped (5 bytes yield the first 4).
    while (end + 1 < utf16.size() && (utf16[end] != '\0' || utf16[end + 1] != '\0')) {
        end += 2;
    }
    // The leading byte order mark keeps the decoder from taking a stored
    // U+FFFE or U+FEFF for one.
    return text::utf16ToUtf8("\xFF\xFE" + std::string(utf16.substr(0, end)));
}

bool equalNames(std::string_view a, std::string_view b) {
    // The four-iterator form of std::equal requires equal lengths; bytes are compared through
    // tolower, so only single-byte letters fold.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool sameName(std::string_view utf16Name, std::string_view name) {
    // The UTF-16 name is decoded first, then compared with the UTF-8 name.
    return equalNames(decodeString(utf16Name), name);
}

// The body holds five 2-byte lengths, then the five texts in that order, each kept as raw UTF-16.
ContentDescription parseContentDescription(std::string_view body) {
    ContentDescription description;
    Cursor cursor(body);
    std::array<std::uint64_t, 5> lengths{};
    for (std::uint64_t& length : lengths) {
        const std::optional<std::uint64_t> value = cursor.number(2);
        if (!value) {
            description.complete = false;
            return description;
        }
        length = *value;
    }
    // A length past the remaining bytes leaves that text and every later one empty; with lengths
    // 4, 0, 0, 0, 9 and only 6 text bytes, the first text gets 4 bytes and the last stays empty.
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::optional<std::string_view> text = cursor.take(lengths[i]);
        if (!text) {
            description.complete = false;
            break;
        }
        description.texts[i] = *text;
    }
    return description;
}

// All five lengths come first, then all five texts, the order parseContentDescription reads.
std::string renderContentDescription(const ContentDescription& description) {
    std::string body;
    for (const std::string& text : description.texts) {
        appendLittleEndian(body, text.size(), 2);
    }
    for (const std::string& text : description.texts) {
        body += text;
    }
    return renderObject(kContentDescription, body);
}

// Each descriptor is a 2-byte name length, the name, a 2-byte type, a 2-byte value length and the
// value.
ExtendedContentDescription parseExtendedContentDescription(std::string_view body) {
    ExtendedContentDescription description;
    Cursor cursor(body);
    const std::optional<std::uint64_t> count = cursor.number(2);
    if (!count) {
        description.complete = false;
        return description;
    }
    for (std::uint64_t i = 0; i < *count; ++i) {
        Descriptor descriptor;
        const std::optional<std::uint64_t> nameLength = cursor.number(2);
        // Each step runs only when the one before it succeeded, so the first short read ends this
        // descriptor and the loop, and descriptors already read are kept.
        const std::optional<std::string_view> name =
            nameLength ? cursor.take(*nameLength) : std::nullopt;
        const std::optional<std::uint64_t> type = name ? cursor.number(2) : std::nullopt;
        const std::optional<std::uint64_t> valueLength = type ? cursor.number(2) : std::nullopt;
        const std::optional<std::string_view> value =
            valueLength ? cursor.take(*valueLength) : std::nullopt;
        if (!value) {
            description.complete = false;
            break;
        }
        description.descriptors.push_back(
            {std::string(*name), static_cast<std::uint16_t>(*type), std::string(*value)});
    }
    return description;
}

std::string renderExtendedContentDescription(const ExtendedContentDescription& description) {
    std::string body;
    // The count and every length are written as 2 bytes, mirroring the parse.
    appendLittleEndian(body, description.descriptors.size(), 2);
    for (const Descriptor& descriptor : description.descriptors) {
        appendLittleEndian(body, descriptor.name.size(), 2);
        body += descriptor.name;
        appendLittleEndian(body, descriptor.type, 2);
        appendLittleEndian(body, descriptor.value.size(), 2);
        body += descriptor.value;
    }
    return renderObject(kExtendedContentDescription, body);
}

// Strings are decoded and WORD, DWORD and QWORD values become decimal text; any other type gives
// nothing.
std::optional<std::string> descriptorText(const Descriptor& descriptor) {
    if (descriptor.type == kString) {
        return decodeString(descriptor.value);
    }
    if (const std::optional<std::uint64_t> number = storedNumber(descriptor)) {
        return std::to_string(*number);
    }
    return std::nullopt;
}

// The body holds 18 reserved bytes, a 4-byte data size, then the data: whole child objects back to
// back.
HeaderExtension parseHeaderExtension(std::string_view body) {
    HeaderExtension extension;
    Cursor cursor(body);
    const std::optional<std::string_view> reserved = cursor.take(18);
    const std::optional<std::uint64_t> size = reserved ? cursor.number(4) : std::nullopt;
    const std::optional<std::string_view> data = size ? cursor.take(*size) : std::nullopt;
    if (!data) {
        extension.complete = false;
        return extension;
    }
    extension.reserved = std::string(*reserved);
    std::string_view rest = *data;
    while (!rest.empty()) {
        if (rest.size() < kObjectHeaderSize) {
            extension.complete = false;
            break;
        }
        const std::uint64_t objectSize = littleEndian(rest.substr(16, 8));
        // A child too small to advance, or reaching past the data, ends the list; the children
        // before it are kept.
        if (objectSize < kObjectHeaderSize || objectSize > rest.size()) {
            extension.complete = false;
            break;
        }
        // Each child is kept with its GUID and size so renderHeaderExtension can concatenate them
        // unchanged.
        extension.objects.emplace_back(rest.substr(0, static_cast<std::size_t>(objectSize)));
        rest.remove_prefix(static_cast<std::size_t>(objectSize));
    }
    return extension;
}

std::string renderHeaderExtension(const HeaderExtension& extension) {
    std::string data;
    for (const std::string& object : extension.objects) {
        data += object;
    }
    // The reserved bytes go back as read, and the data size is recomputed from the children.
    std::string body = extension.reserved;
    appendLittleEndian(body, data.size(), 4);
    return renderObject(kHeaderExtension, body + data);
}

// Each record holds language, stream, name length and type (2 bytes each) and a 4-byte value
// length, then the name and the value. Unlike an extended descriptor, both lengths come before the
// name.
MetadataLibrary parseMetadataLibrary(std::string_view body) {
    MetadataLibrary library;
    Cursor cursor(body);
    const std::optional<std::uint64_t> count = cursor.number(2);
    if (!count) {
        library.complete = false;
        return library;
    }
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::optional<std::uint64_t> language = cursor.number(2);
        const std::optional<std::uint64_t> stream = language ? cursor.number(2) : std::nullopt;
        const std::optional<std::uint64_t> nameLength = stream ? cursor.number(2) : std::nullopt;
        const std::optional<std::uint64_t> type = nameLength ? cursor.number(2) : std::nullopt;
        const std::optional<std::uint64_t> valueLength = type ? cursor.number(4) : std::nullopt;
        const std::optional<std::string_view> name =
            valueLength ? cursor.take(*nameLength) : std::nullopt;
        const std::optional<std::string_view> value =
            name ? cursor.take(*valueLength) : std::nullopt;
        if (!value) {
            library.complete = false;
            break;
        }
        library.records.push_back({static_cast<std::uint16_t>(*language),
                                   static_cast<std::uint16_t>(*stream), std::string(*name),
                                   static_cast<std::uint16_t>(*type), std::string(*value)});
    }
    return library;
}

std::string renderMetadataLibrary(const MetadataLibrary& library) {
    std::string body;
    appendLittleEndian(body, library.records.size(), 2);
    for (const LibraryRecord& record : library.records) {
        appendLittleEndian(body, record.language, 2);
        appendLittleEndian(body, record.stream, 2);
        appendLittleEndian(body, record.name.size(), 2);
        appendLittleEndian(body, record.type, 2);
        appendLittleEndian(body, record.value.size(), 4);
        body += record.name;
        body += record.value;
    }
    return renderObject(kMetadataLibrary, body);
}

// The value is a type byte (always the front cover here), the 4-byte picture size, the MIME type
// and description as zero-terminated UTF-16, then the picture bytes.
std::string renderPicture(const TagPicture& picture) {
    std::string value(1, static_cast<char>(kFrontCover));
    appendLittleEndian(value, picture.bytes.size(), 4);
    value += encodeString(picture.mime);
    value += encodeString(picture.description);
    return value + picture.bytes;
}

// Returns the picture together with its stored type byte, which callers use to prefer the front
// cover.
std::optional<std::pair<TagPicture, unsigned>> parsePicture(std::string_view value) {
    Cursor cursor(value);
    const std::optional<std::uint64_t> type = cursor.number(1);
    const std::optional<std::uint64_t> size = type ? cursor.number(4) : std::nullopt;
    if (!size) {
        return std::nullopt;
    }
    // Two UTF-16 texts, each up to its zero character at an even offset.
    std::size_t pos = 5;
    std::array<std::string, 2> texts;
    for (std::string& text : texts) {
        // Texts begin at offset 5, after the type byte and the 4-byte size.
        std::size_t end = pos;
        while (end + 1 < value.size() && (value[end] != '\0' || value[end + 1] != '\0')) {
            end += 2;
        }
        // A text with no terminator makes the whole value unreadable.
        if (end + 1 >= value.size()) {
            return std::nullopt;
        }
        text = decodeString(value.substr(pos, end - pos));
        // Skips the two terminator bytes.
        pos = end + 2;
    }
    // pos is at most value.size() here, so the subtraction cannot wrap; bytes after the picture
    // data are ignored.
    if (value.size() - pos < *size) {
        return std::nullopt;
    }
    return std::pair{TagPicture{texts[0], texts[1], std::string(value.substr(pos, *size))},
                     static_cast<unsigned>(*type)};
}

// Numeric types are read directly. For text, leading spaces are skipped and the leading digits
// read, so "5/12" gives 5 and " 07" gives 7, while "/5" gives nothing.
std::optional<std::uint64_t> descriptorNumber(const Descriptor& descriptor) {
    if (descriptor.type != kString) {
        return storedNumber(descriptor);
    }
    // Many taggers keep the track as text, "5" or "5/12".
    const std::string text = decodeString(descriptor.value);
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[pos]))) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        // Clamped to UINT32_MAX + 1 so long digit runs cannot overflow, while callers checking a
        // smaller limit still see the value as too large: "99999999999" gives 4294967296.
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[pos] - '0'),
                                        UINT32_MAX + std::uint64_t{1});
    }
    return value;
}

}  // namespace varnel::asf
