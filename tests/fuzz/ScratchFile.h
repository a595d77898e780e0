#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// The file a fuzzer hands to a tag reader: the input written out under a name
// of this process, memory-backed when possible since the writers sync every file.
inline std::filesystem::path writeScratchFile(const std::string& name, const std::uint8_t* data,
                                              std::size_t size) {
    namespace fs = std::filesystem;
    static const fs::path folder =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path file = folder / (std::to_string(::getpid()) + "-" + name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}
