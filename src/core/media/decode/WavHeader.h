#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace varnel::media {

// Where the sound data of a RIFF WAV file ends.
struct WavLayout {
    std::int64_t dataEnd = 0;
};

// Walks the chunk list of a RIFF WAV file (a bounded number of chunks, each
// step forward) and checks its format chunk. Nothing when the file is not
// RIFF WAVE. Raises MediaError with the reason when the header does not
// describe usable audio: bits, block align, rate or channels that PCM cannot
// have, or no sound data.
std::optional<WavLayout> inspectWav(int fd, std::int64_t fileSize,
                                    const std::filesystem::path& file);

}  // namespace varnel::media
