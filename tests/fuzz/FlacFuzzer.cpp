// Feeds arbitrary bytes to the FLAC metadata walk the job list uses (block
// headers, the comment block through TagLib, picture blocks read only at their
// start), and to the picture block parser it shares with Vorbis comments. Works
// on bytes in memory: no file is written.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tags/TagPicture.h"
#include "tags/other/OtherFormatTags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    varnel::TagSource source = varnel::TagSource::inMemory(input, "fuzz.flac");
    if (const auto tags = varnel::OtherFormatTags::readFlacDescribingPictures(source)) {
        // A described picture never claims fewer bytes than it holds.
        if (tags->picture &&
            tags->picture->size() < static_cast<std::int64_t>(tags->picture->bytes.size())) {
            std::abort();
        }
    }
    if (const auto picture = varnel::parseFlacPictureStart(input)) {
        if (picture->first.size() < static_cast<std::int64_t>(picture->first.bytes.size())) {
            std::abort();
        }
    }
    return 0;
}
