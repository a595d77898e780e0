// Feeds arbitrary bytes to both WMA attribute readers; where the ASF header
// can be rewritten, checks that the writer stores what was read so that it
// reads back unchanged, with everything after the header kept, both for the
// record alone and with the fields beyond it (part of set, album artist,
// composer, the picture in an attribute or in the metadata library). Works on
// bytes in memory: no file is written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/Error.h"
#include "tags/wma/WmaTag.h"

namespace {

// The fields beyond the record, written as read, read back the same.
void checkMoreRoundTrip(std::string_view input) {
    varnel::TagSource source = varnel::TagSource::inMemory(input, "fuzz.wma");
    varnel::MoreTags more;
    const std::optional<varnel::WMATagRecord> first = varnel::readAsfAttributes(source, &more);
    if (!first) {
        return;
    }
    varnel::StringSink out;
    try {
        if (!varnel::writeWmaTag(source, out, *first, &more)) {
            return;
        }
    } catch (const varnel::Error&) {
        return;
    }
    varnel::TagSource written = varnel::TagSource::inMemory(out.bytes, "fuzz.wma");
    varnel::MoreTags again;
    if (!varnel::readAsfAttributes(written, &again) || again != more) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    varnel::TagSource source = varnel::TagSource::inMemory(input, "fuzz.wma");
    varnel::parseWmaHeader(source);
    checkMoreRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::optional<varnel::WMATagRecord> first = varnel::readAsfAttributes(source);
    if (!first) {
        return 0;
    }
    varnel::StringSink out;
    try {
        if (!varnel::writeWmaTag(source, out, *first)) {
            if (!out.bytes.empty()) {
                std::abort();  // a refusal writes nothing
            }
            return 0;
        }
    } catch (const varnel::Error&) {
        return 0;  // too many attributes to add ours: refused, not a fault
    }
    varnel::TagSource written = varnel::TagSource::inMemory(out.bytes, "fuzz.wma");
    const std::optional<varnel::WMATagRecord> second = varnel::readAsfAttributes(written);
    if (!second || std::memcmp(&*first, &*second, sizeof *first) != 0) {
        std::abort();
    }
    // The data after the old header follows the new one unchanged.
    std::uint64_t oldHeader = 0;
    std::uint64_t newHeader = 0;
    for (int i = 7; i >= 0; --i) {
        oldHeader = (oldHeader << 8) | data[16 + i];
        newHeader = (newHeader << 8) | static_cast<unsigned char>(out.bytes[16 + i]);
    }
    if (input.substr(oldHeader) != std::string_view(out.bytes).substr(newHeader)) {
        std::abort();
    }
    return 0;
}
