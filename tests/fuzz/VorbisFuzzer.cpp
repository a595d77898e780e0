// Feeds arbitrary bytes to the Vorbis comment reader; where it finds a stream,
// the writer must give a stream whose comments read back as written, and
// writing again must give the same bytes. Works on bytes in memory: no file
// is written.
#include <ogg/ogg.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/Error.h"
#include "tags/vorbis/OggTag.h"

namespace {

const varnel::OGGTag kTag = {.Album = "Album", .Title = "Motörhead", .Comment = "東京事変"};

// A mutation almost always breaks a page's checksum, and the reader then never
// gets to the packets. For inputs whose first byte is odd (as "OggS" is), every
// complete page gets its checksum set right.
std::vector<std::uint8_t> withPageChecksums(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size == 0 || (data[0] & 1) == 0) {
        return bytes;
    }
    // Pages are found by a search, not by a compare at every byte: the fuzzer
    // traces every memcmp, and those took a third of each run.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    for (std::size_t pos = text.find("OggS"); pos != std::string_view::npos && pos + 27 <= size;
         pos = text.find("OggS", pos + 1)) {
        const std::size_t segments = bytes[pos + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments && pos + 27 + i < bytes.size(); ++i) {
            body += bytes[pos + 27 + i];
        }
        const std::size_t header = 27 + segments;
        if (pos + header + body > bytes.size()) {
            continue;
        }
        ogg_page page{&bytes[pos], static_cast<long>(header), &bytes[pos + header],
                      static_cast<long>(body)};
        ogg_page_checksum_set(&page);
        pos += header + body - 1;
    }
    return bytes;
}

varnel::OGGTag readBytes(std::string_view bytes) {
    varnel::TagSource source = varnel::TagSource::inMemory(bytes, "fuzz.ogg");
    varnel::OGGTag tag;
    varnel::readOggTag(source, tag);
    return tag;
}

std::string writeBytes(std::string_view bytes, const varnel::OGGTag& tag) {
    varnel::TagSource source = varnel::TagSource::inMemory(bytes, "fuzz.ogg");
    varnel::StringSink out;
    varnel::writeOggTag(source, out, tag);
    return out.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> checked = withPageChecksums(data, size);
    const std::string_view input(reinterpret_cast<const char*>(checked.data()), checked.size());
    std::string once;
    try {
        readBytes(input);
        once = writeBytes(input, kTag);
    } catch (const varnel::FileError&) {
        return 0;
    }
    if (readBytes(once) != kTag || writeBytes(once, kTag) != once) {
        std::abort();
    }
    return 0;
}
