#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tags/TagInfo.h"
#include "tags/wma/AsfFormat.h"

namespace varnel::asf {

// Where one object of the header lies in the file.
struct ObjectRef {
    Guid id{};
    std::int64_t offset = 0;
    std::int64_t size = 0;  // GUID and size field included
};

// The Header Object at the start of an ASF file and the objects it holds.
struct HeaderLayout {
    std::int64_t size = 0;  // as the header says
    std::uint32_t objectCount = 0;
    std::string reserved;  // the two bytes after the count
    std::vector<ObjectRef> objects;
    // The objects fill the header exactly and the header lies within the file.
    bool complete = false;
};

// The header of the file, or nothing when the file does not start with one.
// Objects are listed as far as they lie within the header and the file.
// Raises FileError when the file cannot be read.
std::optional<HeaderLayout> readHeaderLayout(TagSource& file);

// The body of an object (after its GUID and size).
std::string readBody(TagSource& file, const ObjectRef& object);

}  // namespace varnel::asf
