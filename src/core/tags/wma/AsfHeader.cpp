/*
 * Reads the ASF Header Object at the start of a file and lists the child objects it holds by GUID,
 * offset and size, without reading their bodies; readBody then fetches one listed body on demand.
 * readHeaderLayout checks the leading GUID and declared size, then walks the children up to the
 * smaller of the declared size and the file size. The walk stops at the first child whose size
 * field is below the object header or runs past that end. complete records whether the walk landed
 * exactly on the declared end inside the file.
 */
#include "tags/wma/AsfHeader.h"

#include <algorithm>

namespace varnel::asf {

std::optional<HeaderLayout> readHeaderLayout(TagSource& file) {
    const std::string start = file.readAt(0, kHeaderObjectSize);
    if (start.size() < kHeaderObjectSize || !isGuid(start, kHeaderObject)) {
        return std::nullopt;
    }
    // The Header Object's fixed part holds the total size at bytes 16 to 23, the child count at 24
    // to 27 and two reserved bytes at 28 and 29.
    const std::uint64_t declared = littleEndian(std::string_view(start).substr(16, 8));
    if (declared < kHeaderObjectSize) {
        return std::nullopt;
    }
    HeaderLayout layout;
    // Clamped so that a declared size above INT64_MAX does not become negative.
    layout.size = static_cast<std::int64_t>(
        std::min<std::uint64_t>(declared, static_cast<std::uint64_t>(INT64_MAX)));
    layout.objectCount =
        static_cast<std::uint32_t>(littleEndian(std::string_view(start).substr(24, 4)));
    layout.reserved = start.substr(28, 2);

    // Sizes are trusted no further than the file reaches.
    const std::int64_t end = std::min(layout.size, file.size());
    std::int64_t offset = kHeaderObjectSize;
    // A tail shorter than one object header (GUID plus 8-byte size) cannot start another child, so
    // it is left unlisted.
    while (end - offset >= static_cast<std::int64_t>(kObjectHeaderSize)) {
        const std::string head = file.readAt(offset, kObjectHeaderSize);
        if (head.size() < kObjectHeaderSize) {
            break;
        }
        const std::uint64_t size = littleEndian(std::string_view(head).substr(16, 8));
        // A size below the object header would not advance the offset, and one past end would
        // reach beyond the header or the file.
        if (size < kObjectHeaderSize || size > static_cast<std::uint64_t>(end - offset)) {
            break;
        }
        ObjectRef object;
        std::copy_n(head.begin(), object.id.size(), object.id.begin());
        object.offset = offset;
        object.size = static_cast<std::int64_t>(size);
        layout.objects.push_back(object);
        offset += object.size;
    }
    // For example, a header declaring 5000 bytes in a 3000-byte file walks only to 3000 and is
    // never complete.
    layout.complete = offset == layout.size && layout.size <= file.size();
    return layout;
}

std::string readBody(TagSource& file, const ObjectRef& object) {
    // Relies on object.size being at least kObjectHeaderSize, which every ObjectRef from
    // readHeaderLayout satisfies.
    return file.readAt(object.offset + static_cast<std::int64_t>(kObjectHeaderSize),
                       static_cast<std::size_t>(object.size) - kObjectHeaderSize);
}

}  // namespace varnel::asf
