// Feeds arbitrary files to the Vorbis comment reader; where it finds a stream,
// the writer must give a file whose comments read back as written.
#include <cstdlib>

#include "ScratchFile.h"
#include "base/Error.h"
#include "tags/vorbis/OggTag.h"

namespace {

const varnel::OGGTag kTag = {.Album = "Album", .Title = "Motörhead", .Comment = "東京事変"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = writeScratchFile("fuzz.ogg", data, size);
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
