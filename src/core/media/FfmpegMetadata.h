#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace varnel::media {

// The metadata FFmpeg's demuxer finds in a file, in its order: the
// container's entries, else those of the first audio stream (where Ogg and
// some others keep them). Keys are in lower case ("title", "album_artist");
// a key may come more than once. Raises FileError or MediaError naming the file.
std::vector<std::pair<std::string, std::string>> containerMetadata(
    const std::filesystem::path& file);

}  // namespace varnel::media
