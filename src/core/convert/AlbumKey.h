#pragma once

#include <string>

#include "joblist/AudioFileinfo.h"

namespace varnel {

// What makes rows one album: the same album artist (or, without one, artist)
// and album. Empty for a row without an album, which stands on its own.
std::string albumKey(const AudioFileinfo& info);

}  // namespace varnel
