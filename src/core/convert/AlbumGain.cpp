/*
 * Turns a measured loudness into gain tags, and keeps the finished meters of album tracks, keyed
 * by album, until the run's end adds each album's values to its tracks' tags. Every member locks
 * the same mutex, since several lanes add at once.
 */
#include "convert/AlbumGain.h"

#include <algorithm>
#include <iterator>

#include "base/Extension.h"

namespace varnel {

GainTexts gainTexts(const std::string& extension, const media::Loudness& values, bool album) {
    // Without an integrated loudness (silence) no tag is made at all.
    if (!values.integrated) {
        return {};
    }
    const std::string scope = album ? "ALBUM" : "TRACK";
    // Opus gets the R128 gain alone, with no peak tag.
    if (extension == ".opus") {
        return {
            {"R128_" + scope + "_GAIN", std::to_string(media::r128GainQ78(*values.integrated))}};
    }
    return {
        {"REPLAYGAIN_" + scope + "_GAIN",
         media::replayGainText(
             media::gainToReference(*values.integrated, media::kReplayGainReferenceLufs))},
        {"REPLAYGAIN_" + scope + "_PEAK", media::replayPeakText(values.peak)},
    };
}

void AlbumGains::add(const std::string& key, Track track) {
    std::lock_guard lock(mutex_);
    albums_[key].push_back(std::move(track));
}

bool AlbumGains::empty() const {
    std::lock_guard lock(mutex_);
    return albums_.empty();
}

void AlbumGains::clear() {
    std::lock_guard lock(mutex_);
    albums_.clear();
}

std::vector<AlbumGains::Rewrite> AlbumGains::rewrites(const std::set<std::string>& leftOut) const {
    std::lock_guard lock(mutex_);
    std::vector<std::vector<Rewrite>> albums;
    for (const auto& [key, tracks] : albums_) {
        if (leftOut.count(key) != 0) {
            continue;
        }
        std::vector<const media::LoudnessMeter*> meters;
        for (const Track& track : tracks) {
            meters.push_back(&track.meter);
        }
        // One loudness for the whole album, taken from all its tracks' meters.
        const media::Loudness together = media::LoudnessMeter::together(meters);
        if (!together.integrated) {
            continue;
        }
        std::vector<Rewrite> album;
        for (const Track& track : tracks) {
            Rewrite rewrite{track.row, track.outputFile, track.info};
            const GainTexts texts = gainTexts(lowerExtension(track.outputFile), together, true);
            // Appended after the tags the output already has, so the track's values stay beside
            // the album's.
            rewrite.info.UserTexts.insert(rewrite.info.UserTexts.end(), texts.begin(), texts.end());
            album.push_back(std::move(rewrite));
        }
        std::sort(album.begin(), album.end(),
                  [](const Rewrite& a, const Rewrite& b) { return a.row < b.row; });
        albums.push_back(std::move(album));
    }
    // Each album holds at least one track, since add always pushes one, so front() is safe.
    std::sort(albums.begin(), albums.end(),
              [](const auto& a, const auto& b) { return a.front().row < b.front().row; });
    std::vector<Rewrite> all;
    for (std::vector<Rewrite>& album : albums) {
        std::move(album.begin(), album.end(), std::back_inserter(all));
    }
    return all;
}

}  // namespace varnel
