// Feeds arbitrary files to the ID3v2 reader, then checks that the writer,
// whatever the file held before, leaves a tag that reads back unchanged.
#include <cstdlib>

#include "ScratchFile.h"
#include "tags/id3/Id3Tag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = writeScratchFile("fuzz.mp3", data, size);
    const varnel::ID3StructV2 first = varnel::ReadId3Tag(file);

    // Writing what was read may cut long texts once; after that it is stable.
    varnel::WriteId3Tag(file, first);
    const varnel::ID3StructV2 second = varnel::ReadId3Tag(file);
    varnel::WriteId3Tag(file, second);
    if (varnel::ReadId3Tag(file) != second) {
        std::abort();
    }
    std::filesystem::remove(file);
    return 0;
}
