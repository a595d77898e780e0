/*
 * Finds an output format by name in any letter case. A compile-time check keeps the format table
 * in index order, so an OutputFormatIndex can index kOutputFormats directly.
 */
#include "convert/OutputFormats.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/Error.h"

namespace varnel {

static_assert(std::all_of(kOutputFormats.begin(), kOutputFormats.end(),
                          [](const OutputFormatInfo& format) {
                              // A pointer difference gives the entry's position. The build fails
                              // if any entry's index differs from its place.
                              return &format - kOutputFormats.data() == format.index;
                          }),
              "the table is in the order of the format list");

const OutputFormatInfo& outputFormatNamed(std::string_view name) {
    std::string lower(name);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const OutputFormatInfo& format : kOutputFormats) {
        if (format.name == lower) {
            return format;
        }
    }
    // The error shows the name as given, not the lower-cased copy.
    throw Error("Unknown output format: " + std::string(name));
}

}  // namespace varnel
