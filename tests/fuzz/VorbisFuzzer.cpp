// Feeds arbitrary files to the Vorbis comment reader; where it finds a stream,
// the writer must give a file whose comments read back as written.
#include <ogg/ogg.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ScratchFile.h"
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
    for (std::size_t pos = 0; pos + 27 <= bytes.size(); ++pos) {
        if (std::memcmp(&bytes[pos], "OggS", 4) != 0) {
            continue;
        }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input = withPageChecksums(data, size);
    const std::filesystem::path file = writeScratchFile("fuzz.ogg", input.data(), input.size());
    try {
        varnel::OGGTag tag;
        varnel::ReadOggTag(file, tag);
        varnel::WriteOggTag(file, kTag);
    } catch (const varnel::FileError&) {
        std::filesystem::remove(file);
        return 0;
    }
    varnel::OGGTag back;
    varnel::ReadOggTag(file, back);
    if (back != kTag) {
        std::abort();
    }
    std::filesystem::remove(file);
    return 0;
}
