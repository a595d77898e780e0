#pragma once

#include <cstdint>
#include <string>

namespace varnel {

// The per-row record of the job list: the tag texts the conversion writes into
// the output, and the playing time (milliseconds for audio rows, whole seconds
// for video rows).
struct AudioFileinfo {
    std::string Title;
    std::string Artist;
    std::string Year;
    std::string Album;
    std::string Comment;
    std::string Genre;
    std::int32_t Duration = 0;

    bool operator==(const AudioFileinfo&) const = default;
};

}  // namespace varnel
