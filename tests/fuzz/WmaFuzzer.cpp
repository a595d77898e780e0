// Feeds arbitrary files to both WMA attribute readers; where the ASF header
// can be rewritten, checks that the writer stores what was read so that it
// reads back unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Error.h"
#include "tags/wma/WmaTag.h"

namespace fs = std::filesystem;

namespace {

fs::path scratchFile() {
    // Memory-backed when possible: the writer syncs every file it writes.
    static const fs::path file = [] {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        return base / ("fuzz_wma-" + std::to_string(::getpid()) + ".wma");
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
    varnel::parseWmaHeader(file);
    const std::optional<varnel::WMATagRecord> first = varnel::readAsfAttributes(file);
    if (first) {
        try {
            if (varnel::WriteWmaTag(file, *first)) {
                const std::optional<varnel::WMATagRecord> second = varnel::readAsfAttributes(file);
                if (!second || std::memcmp(&*first, &*second, sizeof *first) != 0) {
                    std::abort();
                }
            }
        } catch (const varnel::Error&) {
            // Too many attributes to add ours: refused, not a fault.
        }
    }
    fs::remove(file);
    return 0;
}
