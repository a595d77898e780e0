#include "joblist/FileProbe.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "base/Error.h"
#include "base/RegularFile.h"
#include "joblist/JobTexts.h"
#include "media/IAudioFile2.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

// Why a file cannot be read at all (missing, not a regular file, no
// permission, empty), as a message naming it; nothing when it can.
std::optional<std::string> whyNotReadable(const std::string& path, bool emptyIsUnreadable) {
    try {
        checkRegularFile(path);
    } catch (const FileError& e) {
        return e.what();
    }
    std::error_code ec;
    if (emptyIsUnreadable && fs::file_size(path, ec) == 0 && !ec) {
        return describe("", path, "the file is empty");
    }
    return std::nullopt;
}

std::string sizeOf(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(path, ec);
    if (ec) {
        throw FileError(path, "cannot read the file size: " + ec.message());
    }
    return sizeText(bytes);
}

// Puts a file's tags into the record, and its title into the caption.
void applyTags(ProbedFile& probed, const std::string& path, const ProbeTools& tools) {
    if (!hasReadableTags(lowerExtension(path)) || tools.readTags == nullptr || !*tools.readTags) {
        return;
    }
    ListTags tags = (*tools.readTags)(path);
    AudioFileinfo& info = probed.info;
    info.Title = trimBlanksAndControls(tags.title);
    const std::string caption = captionForTitle(info.Title);
    if (!isUnusableFileTitle(caption)) {
        probed.row.caption = caption;
    }
    info.Artist = std::move(tags.artist);
    info.Album = std::move(tags.album);
    // The year goes along too, so that converted files keep it.
    info.Year = std::move(tags.year);
    info.Comment = std::move(tags.comment);
    info.Genre = std::move(tags.genre);
    info.Track = std::move(tags.track);
    info.TrackTotal = std::move(tags.trackTotal);
    info.Disc = std::move(tags.disc);
    info.DiscTotal = std::move(tags.discTotal);
    info.AlbumArtist = std::move(tags.albumArtist);
    info.Composer = std::move(tags.composer);
    info.Picture = std::move(tags.picture);
    info.Several = std::move(tags.several);
    probed.warnings = std::move(tags.warnings);
}

// The playing time in milliseconds; the reader is left closed.
std::int64_t measureAudio(const std::string& path, IAudioFile2& reader) {
    if (reader.IsOpen()) {
        reader.Close();
    }
    try {
        reader.Open(path, 0, 1);
    } catch (const std::exception&) {
        reader.Close();
        reader.Active(false);
        reader.Active(true);
        throw;
    }
    std::int64_t duration = 0;
    try {
        duration = reader.Duration();
    } catch (const std::exception&) {
        reader.Close();
        throw;
    }
    reader.Close();
    return duration;
}

// Fills in a measured row: path, time, size and "Unconvert".
void fillRow(ProbedFile& probed, const std::string& path, std::int32_t milliseconds,
             std::int32_t duration) {
    probed.row.path = path;
    probed.row.time = formatPlayingTime(milliseconds);
    probed.row.size = sizeOf(path);
    probed.row.status = kStatusUnconvert;
    probed.info.Duration = duration;
}

// Runs the probe; whatever a damaged file makes a reader raise (its tags, its
// measuring, its size) refuses that file alone, naming it and the cause.
template <typename Probe>
ProbedFile probeWith(const std::string& path, bool emptyIsUnreadable, Probe probe) {
    ProbedFile probed;
    // A file that is missing, unreadable, empty or no file at all is named with
    // its cause; "not supported" is kept for files that are there but not audio.
    if (auto cause = whyNotReadable(path, emptyIsUnreadable)) {
        probed.refusal = std::move(cause);
        return probed;
    }
    probed.row.caption = fs::path(path).filename().string();
    try {
        probe(probed);
    } catch (const std::exception& e) {
        // The sentence the user knows, and what the reader found.
        probed.refusal =
            fs::path(path).filename().string() + " this File is not supported. (" + e.what() + ")";
    } catch (...) {
        probed.failure = std::current_exception();
    }
    return probed;
}

}  // namespace

ProbedFile probeAudioFile(const std::string& path, const ProbeTools& tools) {
    return probeWith(path, true, [&](ProbedFile& probed) {
        applyTags(probed, path, tools);
        const std::int64_t duration = measureAudio(path, *tools.reader);
        if (duration <= 0) {
            // A header that promises sound the file was cut before.
            throw MediaError(path, "its playing time is 0");
        }
        const auto milliseconds = static_cast<std::int32_t>(duration);
        fillRow(probed, path, milliseconds, milliseconds);
    });
}

ProbedFile probeVideoFile(const std::string& path, const ProbeTools& tools) {
    // An empty video stays listed, unmeasured; its rendering tells what is wrong.
    return probeWith(path, false, [&](ProbedFile& probed) {
        applyTags(probed, path, tools);
        const double seconds = tools.videoDuration != nullptr && *tools.videoDuration
                                   ? (*tools.videoDuration)(path)
                                   : 0.0;
        // Halves go to the even neighbour. A length no file has (a damaged
        // header) is not measured rather than overflowing the time.
        constexpr double kLongest = std::numeric_limits<std::int32_t>::max() / 1000;
        const double whole = std::nearbyint(seconds);
        const auto rounded =
            static_cast<std::int32_t>(whole > 0.0 && whole <= kLongest ? whole : 0.0);
        // Video rows keep whole seconds.
        fillRow(probed, path, rounded * 1000, rounded);
    });
}

ProbedFile probeFile(const std::string& path, const ProbeTools& tools) {
    return isAudioExtension(lowerExtension(path)) ? probeAudioFile(path, tools)
                                                  : probeVideoFile(path, tools);
}

}  // namespace varnel
