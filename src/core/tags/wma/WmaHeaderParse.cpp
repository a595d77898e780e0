// The header layout of early Windows Media files: a header object holding a
// content description object whose items carry a kind byte or a name.
#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>

#include "tags/TagInfo.h"
#include "tags/wma/AsfFormat.h"
#include "tags/wma/WmaTag.h"

namespace varnel {
namespace {

using namespace asf;

// An item head holds its kind in byte 0, the name length in characters at bytes 5 and 6, and the
// value length in characters at bytes 7 and 8.
constexpr std::size_t kItemHeadSize = 9;
// Longer texts keep this many characters; the rest is passed over.
constexpr std::uint64_t kMaxItemChars = 511;

// The whole text as a decimal number that fits the track field, else 0.
std::uint16_t decimalTrack(std::string_view text) {
    // Only a whole decimal text counts: "12" gives 12, while "5/12", "-1" and "70000" give 0.
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 0xFFFF) {
        return 0;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<std::string> itemText(Cursor& items, std::uint64_t chars) {
    // All chars * 2 bytes are consumed even when the text is longer than kMaxItemChars, so the
    // next item starts where it should; a 600-character text consumes 1200 bytes and decodes the
    // first 1022.
    const std::optional<std::string_view> bytes = items.take(chars * 2);
    if (!bytes) {
        return std::nullopt;
    }
    return decodeString(bytes->substr(0, std::min(chars, kMaxItemChars) * 2));
}

void storeItem(WMATagRecord& record, unsigned kind, std::string_view name, std::string_view value) {
    // Kinds 1 to 4 fill fixed fields by kind alone, whatever the name.
    switch (kind) {
        case 1:
            setWmaField(record.Artist, value);
            return;
        case 2:
            setWmaField(record.Title, value);
            return;
        case 3:
            setWmaField(record.Extra, value);
            return;
        case 4:
            setWmaField(record.Description, value);
            return;
        default:
            break;
    }
    // Kinds 5 to 99 are passed over; items above 99 are matched by name, ignoring case.
    if (kind <= 99) {
        return;
    }
    if (equalNames(name, kTrack)) {
        // A track that is not a whole decimal number sets TrackNumber to 0 rather than leaving it
        // as it was.
        record.TrackNumber = decimalTrack(value);
    } else if (equalNames(name, kYear)) {
        setWmaField(record.Year, value);
    } else if (equalNames(name, kAlbumTitle)) {
        setWmaField(record.Album, value);
    }
}

// The items of a content description object; a damaged item ends them.
void readItems(std::string_view body, WMATagRecord& record) {
    Cursor items(body);
    const std::optional<std::uint64_t> count = items.number(2);
    // With no readable count there are no items; an item cut short ends the loop, and the items
    // before it are kept.
    for (std::uint64_t i = 0; count && i < *count; ++i) {
        const std::optional<std::string_view> head = items.take(kItemHeadSize);
        if (!head) {
            return;
        }
        const std::optional<std::string> name = itemText(items, littleEndian(head->substr(5, 2)));
        const std::optional<std::string> value =
            name ? itemText(items, littleEndian(head->substr(7, 2))) : std::nullopt;
        if (!value) {
            return;
        }
        // The kind is byte 0 of the head, read as unsigned.
        storeItem(record, static_cast<unsigned char>((*head)[0]), *name, *value);
    }
}

}  // namespace

// A file that cannot be opened gives nothing, not a record.
std::optional<WMATagRecord> parseWmaHeader(const std::filesystem::path& path) {
    std::unique_ptr<TagSource> file;
    try {
        file = std::make_unique<TagSource>(path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return parseWmaHeader(*file);
}

// Each child's size is subtracted from the header's size field; the walk stops when that is used
// up, or when a child is too small or larger than what is left.
std::optional<WMATagRecord> parseWmaHeader(TagSource& file) {
    WMATagRecord record;
    try {
        const std::string head = file.readAt(0, kObjectHeaderSize);
        if (head.size() < kObjectHeaderSize || !isGuid(head, kOldHeaderObject)) {
            return std::nullopt;
        }
        // Set as soon as the header GUID matches, so the record is returned marked valid even when
        // no item is found.
        record.Valid = -1;
        std::uint64_t remaining = littleEndian(std::string_view(head).substr(16, 8));
        std::int64_t offset = kObjectHeaderSize;
        while (remaining > 0) {
            const std::string object = file.readAt(offset, kObjectHeaderSize);
            if (object.size() < kObjectHeaderSize) {
                break;
            }
            const std::uint64_t size = littleEndian(std::string_view(object).substr(16, 8));
            if (size < kObjectHeaderSize || size > remaining) {
                break;
            }
            remaining -= size;
            const std::int64_t bodyStart = offset + static_cast<std::int64_t>(kObjectHeaderSize);
            // Sizes are trusted no further than the file reaches.
            const std::uint64_t inFile =
                static_cast<std::uint64_t>(std::max<std::int64_t>(file.size() - bodyStart, 0));
            if (isGuid(object, kOldContentDescription)) {
                // The body is cut to what the file holds.
                const std::uint64_t bodySize = std::min(size - kObjectHeaderSize, inFile);
                readItems(file.readAt(bodyStart, static_cast<std::size_t>(bodySize)), record);
            }
            // No later object can follow a body that reaches the end of the file: in a 1000-byte
            // file a body starting at 900 with 100 bytes ends the walk.
            if (size - kObjectHeaderSize >= inFile) {
                break;
            }
            offset = bodyStart + static_cast<std::int64_t>(size - kObjectHeaderSize);
        }
    } catch (const std::exception&) {
        // A read error ends the parse with what was found so far.
    }
    // After a read error this is what was gathered; an error while reading the header itself
    // leaves Valid at 0.
    return record;
}

}  // namespace varnel
