/*
 * Returns a path's extension lower-cased byte by byte with std::tolower, so "Song.MP3" gives
 * ".mp3".
 */
#include "base/Extension.h"

#include <algorithm>
#include <cctype>

namespace varnel {

std::string lowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

}  // namespace varnel
