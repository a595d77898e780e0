#include "joblist/JobList.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/Error.h"
#include "base/FolderWalk.h"
#include "base/RegularFile.h"
#include "joblist/JobTexts.h"
#include "media/IAudioFile2.h"

namespace fs = std::filesystem;

namespace varnel {

JobList::JobList(JobListServices services) : services_(std::move(services)) {}

void JobList::pump() const {
    if (services_.pump) {
        services_.pump();
    }
}

int JobList::append(const std::string& caption) {
    rows_.push_back(JobRow{caption, "", "", "", "", addingFrom_});
    infos_.emplace_back();
    const int index = count() - 1;
    if (listener_) {
        listener_->rowsInserted(index, 1);
    }
    return index;
}

void JobList::removeAt(int index) {
    rows_.erase(rows_.begin() + index);
    infos_.erase(infos_.begin() + index);
    if (listener_) {
        listener_->rowsRemoved(index, 1);
    }
}

void JobList::setStatus(int index, const std::string& status) {
    JobRow& row = rows_.at(static_cast<std::size_t>(index));
    row.status = status;
    // The value measured before describes an output this conversion replaces.
    if (status == kStatusConverting) {
        row.loudness.reset();
    }
    if (listener_) {
        listener_->rowChanged(index);
    }
}

void JobList::setLoudness(int index, std::optional<float> lufs) {
    rows_.at(static_cast<std::size_t>(index)).loudness = lufs;
    if (listener_) {
        listener_->rowChanged(index);
    }
}

void JobList::setInfo(int index, const AudioFileinfo& info) {
    infos_.at(static_cast<std::size_t>(index)) = info;
    if (listener_) {
        listener_->rowChanged(index);
    }
}

void JobList::setCaption(int index, const std::string& caption) {
    rows_.at(static_cast<std::size_t>(index)).caption = caption;
    if (listener_) {
        listener_->rowChanged(index);
    }
}

std::string JobList::sizeOf(const std::string& path) const {
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(path, ec);
    if (ec) {
        throw FileError(path, "cannot read the file size: " + ec.message());
    }
    return sizeText(bytes);
}

void JobList::addFiles(const std::vector<std::string>& paths) {
    const int total = static_cast<int>(paths.size());
    for (int done = 0; done < total; ++done) {
        const std::string& path = paths[static_cast<std::size_t>(done)];
        pump();
        if (addProgress_ && !addProgress_(done, total)) {
            return;
        }
        if (isAudioExtension(lowerExtension(path))) {
            addByAudioProbe(path);
        } else {
            addByVideoProbe(path);
        }
    }
}

void JobList::addFolder(const std::string& folder, bool subFolders) {
    if (folder.empty()) {
        return;
    }
    // The whole list first, so that the add can tell how far it has come.
    std::vector<fs::path> entries;
    walkFolder(folder, subFolders, [&](const fs::path& entry) {
        if (isFolderExtension(lowerExtension(entry))) {
            entries.push_back(entry);
        }
    });
    const int total = static_cast<int>(entries.size());
    for (int done = 0; done < total; ++done) {
        const fs::path& entry = entries[static_cast<std::size_t>(done)];
        pump();
        pump();
        if (addProgress_ && !addProgress_(done, total)) {
            return;
        }
        addingFrom_ = folder;
        try {
            if (isAudioExtension(lowerExtension(entry))) {
                addByAudioProbe(entry.string());
            } else {
                addByVideoProbe(entry.string());
            }
        } catch (...) {
            addingFrom_.clear();
            throw;
        }
        addingFrom_.clear();
    }
}

void JobList::addFilesFrom(const std::string& folder, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        addingFrom_ = folder;
        try {
            addFiles({path});
        } catch (...) {
            addingFrom_.clear();
            throw;
        }
        addingFrom_.clear();
    }
}

std::optional<std::string> JobList::whyNotReadable(const std::string& path,
                                                   bool emptyIsUnreadable) const {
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

bool JobList::refuseUnreadable(const std::string& path, bool emptyIsUnreadable) {
    // A file that is missing, unreadable, empty or no file at all is named with
    // its cause; "not supported" is kept for files that are there but not audio.
    const auto cause = whyNotReadable(path, emptyIsUnreadable);
    if (cause && services_.inform) {
        services_.inform(*cause);
    }
    return cause.has_value();
}

bool JobList::addByAudioProbe(const std::string& path) {
    if (refuseUnreadable(path, true)) {
        return false;
    }
    const int index = append(fs::path(path).filename().string());
    return probeRow(index, path, [&] {
        applyTags(index, path);
        const std::int64_t duration = measureAudio(path);
        if (duration <= 0) {
            // A header that promises sound the file was cut before.
            throw MediaError(path, "its playing time is 0");
        }
        const auto milliseconds = static_cast<std::int32_t>(duration);
        fillRow(index, path, milliseconds, milliseconds);
    });
}

bool JobList::probeRow(int index, const std::string& path, const std::function<void()>& probe) {
    // Whatever a damaged file makes a reader raise (its tags, its measuring,
    // its size), that file alone is refused with the cause; the add goes on.
    try {
        probe();
        return true;
    } catch (const std::exception& e) {
        removeAt(index);
        if (services_.inform) {
            // The sentence the user knows, and what the reader found.
            services_.inform(fs::path(path).filename().string() + " this File is not supported. (" +
                             e.what() + ")");
        }
    }
    return false;
}

void JobList::applyTags(int index, const std::string& path) {
    if (!hasReadableTags(lowerExtension(path)) || !services_.readTags) {
        return;
    }
    ListTags tags = services_.readTags(path);
    AudioFileinfo& info = infos_[static_cast<std::size_t>(index)];
    info.Title = trimBlanksAndControls(tags.title);
    const std::string caption = captionForTitle(info.Title);
    if (!isUnusableFileTitle(caption)) {
        rows_[static_cast<std::size_t>(index)].caption = caption;
    }
    info.Artist = tags.artist;
    info.Album = tags.album;
    // The year goes along too, so that converted files keep it.
    info.Year = tags.year;
    info.Comment = tags.comment;
    info.Genre = tags.genre;
    info.Track = tags.track;
    info.TrackTotal = tags.trackTotal;
    info.Disc = tags.disc;
    info.DiscTotal = tags.discTotal;
    info.AlbumArtist = tags.albumArtist;
    info.Composer = tags.composer;
    info.Picture = std::move(tags.picture);
    info.Several = std::move(tags.several);
    if (services_.warn) {
        for (const std::string& warning : tags.warnings) {
            services_.warn(warning);
        }
    }
}

std::int64_t JobList::measureAudio(const std::string& path) {
    IAudioFile2& reader = *services_.reader;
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

void JobList::fillRow(int index, const std::string& path, std::int32_t milliseconds,
                      std::int32_t duration) {
    JobRow& row = rows_[static_cast<std::size_t>(index)];
    row.path = path;
    row.time = formatPlayingTime(milliseconds);
    row.size = sizeOf(path);
    row.status = kStatusUnconvert;
    infos_[static_cast<std::size_t>(index)].Duration = duration;
    if (listener_) {
        listener_->rowChanged(index);
    }
}

void JobList::addByVideoProbe(const std::string& path) {
    // An empty video stays listed, unmeasured; its rendering tells what is wrong.
    if (refuseUnreadable(path, false)) {
        return;
    }
    const int index = append(fs::path(path).filename().string());
    probeRow(index, path, [&] {
        applyTags(index, path);
        const double seconds = services_.videoDuration ? services_.videoDuration(path) : 0.0;
        // Halves go to the even neighbour.
        const auto rounded = static_cast<std::int32_t>(std::nearbyint(seconds));
        // Video rows keep whole seconds.
        fillRow(index, path, rounded * 1000, rounded);
    });
}

void JobList::restoreRows(std::vector<JobRow> rows, std::vector<AudioFileinfo> infos) {
    if (rows.size() != infos.size()) {
        throw Error("internal error: restored rows and records differ in number");
    }
    if (rows.empty()) {
        return;
    }
    const int first = count();
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    infos_.insert(infos_.end(), std::make_move_iterator(infos.begin()),
                  std::make_move_iterator(infos.end()));
    if (listener_) {
        listener_->rowsInserted(first, count() - first);
    }
}

void JobList::removeSelected(const std::function<bool(int)>& selected) {
    if (services_.converting && services_.converting()) {
        return;
    }
    // Ask about every row before removing any, so that positions mean the
    // rows as they were when the user chose them.
    std::vector<bool> remove(rows_.size());
    for (int i = 0; i < count(); ++i) {
        remove[static_cast<std::size_t>(i)] = selected(i);
    }
    for (int i = count() - 1; i >= 0; --i) {
        if (remove[static_cast<std::size_t>(i)]) {
            removeAt(i);
        }
    }
}

void JobList::clear() {
    if ((services_.converting && services_.converting()) || rows_.empty()) {
        return;
    }
    const int n = count();
    rows_.clear();
    infos_.clear();
    if (listener_) {
        listener_->rowsRemoved(0, n);
    }
}

}  // namespace varnel
