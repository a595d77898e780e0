#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Pump.h"
#include "joblist/AudioFileinfo.h"
#include "tags/TagPicture.h"

namespace varnel {

class IAudioFile2;

// The columns of one row: "File Title", "File Path", "Time", "Size", "Status".
struct JobRow {
    std::string caption;
    std::string path;
    std::string time;
    std::string size;
    std::string status;
    // The folder Add Folder took the file from; empty for a file added alone.
    std::string addedFrom{};
    // The integrated loudness of the row's output in LUFS, when the run that
    // made it measured one; a new conversion of the row starts without it.
    std::optional<float> loudness{};

    bool operator==(const JobRow&) const = default;
};

// The tags the job list takes from a file; empty when absent. The picture is
// described, not held.
struct ListTags : TagTexts {
    std::optional<CoverPicture> picture{};
    std::vector<std::string> warnings{};  // for the user: what of the tags was left out, and why
};

// Told about every change, so that a view can follow the list.
class JobListListener {
public:
    virtual ~JobListListener() = default;
    virtual void rowsInserted(int first, int count) = 0;
    virtual void rowsRemoved(int first, int count) = 0;
    virtual void rowChanged(int row) = 0;
};

// What the list needs from the rest of the program.
struct JobListServices {
    IAudioFile2* reader = nullptr;                            // measures audio files
    std::function<double(const std::string&)> videoDuration;  // seconds of a media file
    std::function<ListTags(const std::string&)> readTags;     // by the file's extension
    std::function<void(const std::string&)> inform;           // an information box
    std::function<bool()> converting;                         // a batch is running
    Pump pump;
    std::function<void(const std::string&)> warn{};  // a file was added, but not all of its tags
};

// The rows of one batch, each paired with its AudioFileinfo record at all times.
class JobList {
public:
    explicit JobList(JobListServices services);

    int count() const { return static_cast<int>(rows_.size()); }
    const JobRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    const AudioFileinfo& info(int index) const {
        return infos_.at(static_cast<std::size_t>(index));
    }
    AudioFileinfo& info(int index) { return infos_.at(static_cast<std::size_t>(index)); }

    void setStatus(int index, const std::string& status);
    void setLoudness(int index, std::optional<float> lufs);
    // The tag editor changes a row's record and, through the title, its caption.
    void setInfo(int index, const AudioFileinfo& info);
    void setCaption(int index, const std::string& caption);

    // Adds each file by the audio or the video probe, by its extension.
    void addFiles(const std::vector<std::string>& paths);
    // Adds the files of one folder whose extension Add Folder takes; with
    // subFolders, those of every folder below it too (a linked folder once,
    // so that a link to a folder above ends). Each row remembers the folder.
    void addFolder(const std::string& folder, bool subFolders = false);
    // Adds files found below a folder, as Add Folder does: each row remembers it.
    void addFilesFrom(const std::string& folder, const std::vector<std::string>& paths);
    // Appends a row for an audio file; false (and the user is told) if it is
    // not supported. A file that a reader fails on (damaged tags, a cut
    // header) is refused the same way, with the reader's cause.
    bool addByAudioProbe(const std::string& path);
    // Appends a row for a media file; a file that cannot be read at all is
    // refused with its cause, like an audio file.
    void addByVideoProbe(const std::string& path);

    // Appends rows kept from an earlier run, each with its record, as they
    // were; the listener hears of them at once.
    void restoreRows(std::vector<JobRow> rows, std::vector<AudioFileinfo> infos);

    // Removes the rows for which selected(row) is true. Nothing while a batch runs.
    void removeSelected(const std::function<bool(int)>& selected);
    // Removes every row; the caller has asked the user. Nothing while a batch runs.
    void clear();

    void setListener(JobListListener* listener) { listener_ = listener; }
    // Told before each file an add takes up: how many of how many are done.
    // False ends the add there; the rows added so far stay.
    void setAddProgress(std::function<bool(int done, int total)> progress) {
        addProgress_ = std::move(progress);
    }

private:
    int append(const std::string& caption);
    // Puts a file's tags into a row's record, and its title into the caption.
    void applyTags(int index, const std::string& path);
    void removeAt(int index);
    // Fills in a measured row: path, time, size and "Unconvert".
    void fillRow(int index, const std::string& path, std::int32_t milliseconds,
                 std::int32_t duration);
    void pump() const;
    // Runs the probe that fills the new row at index; when it raises, the row
    // goes and the user is told, naming the file and the cause. False then.
    bool probeRow(int index, const std::string& path, const std::function<void()>& probe);
    // The playing time in milliseconds; the reader is left closed.
    std::int64_t measureAudio(const std::string& path);
    // Why a file cannot be read at all (missing, not a regular file, no
    // permission, empty), as a message naming it; nothing when it can.
    std::optional<std::string> whyNotReadable(const std::string& path,
                                              bool emptyIsUnreadable) const;
    // Tells the user and returns true when whyNotReadable has a reason.
    bool refuseUnreadable(const std::string& path, bool emptyIsUnreadable);
    std::string sizeOf(const std::string& path) const;

    JobListServices services_;
    std::vector<JobRow> rows_;
    std::vector<AudioFileinfo> infos_;
    JobListListener* listener_ = nullptr;
    std::function<bool(int, int)> addProgress_;
    std::string addingFrom_;  // the folder whose files are being added
};

}  // namespace varnel
