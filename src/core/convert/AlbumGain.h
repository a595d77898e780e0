#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert/AlbumKey.h"
#include "joblist/AudioFileinfo.h"
#include "media/LoudnessMeter.h"

namespace varnel {

using GainTexts = std::vector<std::pair<std::string, std::string>>;

// The gain tags of measured audio, by their Vorbis comment names, in the form
// the output's format takes (lower-case extension): REPLAYGAIN_TRACK_GAIN and
// _PEAK (or _ALBUM_), and for Opus R128_TRACK_GAIN (or _ALBUM_) alone, in
// 1/256 dB to -23 LUFS. None for audio without a loudness (silence).
GainTexts gainTexts(const std::string& extension, const media::Loudness& values, bool album);

// The published outputs of a run's rows that belong to albums, each with its
// finished meter, until the run's end gives them their album's values. Rows
// of several lanes add to it at once.
class AlbumGains {
public:
    struct Track {
        int row = 0;
        std::string outputFile;
        // The tags the output was published with, its track's gain among them.
        AudioFileinfo info;
        media::LoudnessMeter meter;  // finished
    };

    // An output to tag again: the tags it has, and its album's after them.
    struct Rewrite {
        int row = 0;
        std::string outputFile;
        AudioFileinfo info;
    };

    void add(const std::string& key, Track track);
    bool empty() const;
    // Every album's outputs in row order, albums in the order of their first
    // row; albums of leftOut (by key) and those whose audio has no loudness
    // get none. The meters stay.
    std::vector<Rewrite> rewrites(const std::set<std::string>& leftOut = {}) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<Track>> albums_;
};

}  // namespace varnel
