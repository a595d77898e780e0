// Feeds arbitrary files to the ID3v2 reader, then checks that the writer,
// whatever the file held before, leaves a tag that reads back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tags/id3/Id3Tag.h"

namespace fs = std::filesystem;

namespace {

fs::path scratchFile() {
    // Memory-backed when possible: the writer syncs every file it writes.
    static const fs::path file = [] {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("fuzz_id3-" + std::to_string(::getpid()) + ".mp3");
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = scratchFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const varnel::ID3StructV2 first = varnel::ReadId3Tag(file);

    // Writing what was read may cut long texts once; after that it is stable.
    varnel::WriteId3Tag(file, first);
    const varnel::ID3StructV2 second = varnel::ReadId3Tag(file);
    varnel::WriteId3Tag(file, second);
    if (varnel::ReadId3Tag(file) != second) {
        std::abort();
    }
    fs::remove(file);
    return 0;
}
