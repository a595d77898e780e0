#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Pump.h"
#include "joblist/AudioFileinfo.h"
#include "joblist/FileProbe.h"
#include "joblist/JobRow.h"
#include "joblist/ProbePool.h"
#include "media/IAudioFile2.h"

namespace varnel {

// Told about every change, so that a view can follow the list.
class JobListListener {
public:
    virtual ~JobListListener() = default;
    virtual void rowsInserted(int first, int count) = 0;
    virtual void rowsRemoved(int first, int count) = 0;
    virtual void rowChanged(int row) = 0;
    // Rows first .. first + count - 1 changed at once (a batch resets them).
    virtual void rowsChanged(int first, int count) {
        for (int row = first; row < first + count; ++row) {
            rowChanged(row);
        }
    }
};

// What one worker of an add measures with; every worker has its own.
struct WorkerProbe {
    std::unique_ptr<IAudioFile2> reader;
    std::function<ListTags(const std::string&)> readTags;
};

// What the list needs from the rest of the program. An add measures its files
// on workers: videoDuration is called from several threads at once.
struct JobListServices {
    IAudioFile2* reader = nullptr;                            // measures audio files
    std::function<double(const std::string&)> videoDuration;  // seconds of a media file
    std::function<ListTags(const std::string&)> readTags;     // by the file's extension
    std::function<void(const std::string&)> inform;           // an information box
    std::function<bool()> converting;                         // a batch is running
    Pump pump;
    std::function<void(const std::string&)> warn{};  // a file was added, but not all of its tags
    // How many workers an add measures on (none, or less than 1: one), and
    // what each one measures with, made on the list's thread when an add
    // starts. Without it a single worker uses the reader and readTags above.
    std::function<int()> workers{};
    std::function<WorkerProbe()> makeProbe{};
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
    // Gives every row in `rows` the same status, told to the listener as one
    // change over the rows from the first to the last of them.
    void setStatuses(const std::vector<int>& rows, const std::string& status);
    // The tag editor changes a row's record and, through the title, its caption.
    void setInfo(int index, const AudioFileinfo& info);
    void setCaption(int index, const std::string& caption);

    // Adds each file by the audio or the video probe, by its extension. The
    // files are measured on the workers while the pump keeps running; the rows
    // come in the order given, a batch at a time, each told to the listener as
    // one insertion, and the files that are refused are named in that order.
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
    // Ends the adds under way before their next file, also while they wait for
    // a slow one; the rows added so far stay. Called from inside the pump.
    void cancelAdd() { cancelAdd_ = true; }

private:
    // An add under way; the outermost one starts uncancelled.
    struct AddScope {
        explicit AddScope(JobList& list) : list(list) {
            if (list.adding_++ == 0) {
                list.cancelAdd_ = false;
            }
        }
        ~AddScope() { --list.adding_; }
        AddScope(const AddScope&) = delete;
        AddScope& operator=(const AddScope&) = delete;
        JobList& list;
    };

    // Measures `paths` on the workers and appends their rows in order, each
    // remembering `from`.
    void addInOrder(const std::vector<std::string>& paths, const std::string& from);
    std::vector<ProbePool::Probe> makeProbes(int files);
    // Appends a measured row, or tells the user why the file is not listed;
    // the listener is told by the caller. True for a row.
    bool take(ProbedFile&& probed, const std::string& from);
    void tellInserted(int first);
    void pump() const;

    JobListServices services_;
    // Rows are only appended or removed; a deque grows without copying them all.
    std::deque<JobRow> rows_;
    std::deque<AudioFileinfo> infos_;
    JobListListener* listener_ = nullptr;
    std::function<bool(int, int)> addProgress_;
    int adding_ = 0;  // adds under way: one may start inside another's pump
    bool cancelAdd_ = false;
};

}  // namespace varnel
