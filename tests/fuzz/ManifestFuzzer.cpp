// Feeds arbitrary bytes to the reader of a mirror's manifest, a file anyone
// with write access to the mirror may have changed: whatever it takes must
// name places below the library and the mirror, and must come back the same
// when written out and read again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Error.h"
#include "convert/LibrarySync.h"

namespace fs = std::filesystem;

namespace {

bool staysInside(const std::string& relative) {
    const fs::path path(relative);
    if (relative.empty() || path.is_absolute()) {
        return false;
    }
    for (const fs::path& part : path) {
        if (part == ".." || part == "." || part.empty()) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path mirror = [] {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path folder = base / ("varnel-fuzz-manifest-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        return folder;
    }();
    {
        std::ofstream out(varnel::manifestPath(mirror), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    varnel::MirrorManifest manifest;
    try {
        manifest = varnel::readManifest(mirror);
    } catch (const varnel::Error&) {
        return 0;
    }
    for (const auto& [output, entry] : manifest) {
        if (output != entry.output || !staysInside(entry.output) || !staysInside(entry.source)) {
            std::abort();
        }
    }
    varnel::writeManifest(mirror, manifest);
    if (varnel::readManifest(mirror) != manifest) {
        std::abort();
    }
    return 0;
}
