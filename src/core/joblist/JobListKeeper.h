#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace varnel {

class JobList;

// Keeps the job list across restarts in one file. Changes mark the list as
// changed; it is written again at most once a second (the caller's clock
// says when, so that nothing here waits), and at close. Each write replaces
// the file whole, so a kill leaves the list of the last write.
class JobListKeeper {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::seconds(1);

    JobListKeeper(JobList& jobs, std::filesystem::path file);

    // $XDG_STATE_HOME/Varnel/joblist.
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return file_; }
    // Where a list that cannot be read is put aside: "joblist.bad" beside it.
    std::filesystem::path asideFile() const;

    // Off: nothing is written and the kept file is removed (raises FileError
    // when it cannot be). On again: the list is written at the next tick.
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

    // Appends the kept rows after those listed. A row whose file has gone
    // reads "Missing". A file that cannot be read gives no rows: it is put
    // aside so that the next write does not replace it, and the message
    // names it and the cause. Nothing when off or when there is no file.
    std::optional<std::string> restore();

    // The list changed.
    void changed() { dirty_ = true; }
    bool dirty() const { return dirty_; }
    // Writes the list if it changed and a second has passed since the last
    // write; true when it wrote. A failed write raises FileError naming the
    // file; the list stays marked as changed.
    bool tick(Clock::time_point now);
    // How long until tick would write; nothing when nothing waits.
    std::optional<Clock::duration> dueIn(Clock::time_point now) const;
    // Writes now if the list changed (the window closes).
    void flush(Clock::time_point now);

private:
    void write(Clock::time_point now);

    JobList& jobs_;
    std::filesystem::path file_;
    bool enabled_ = true;
    // A list that could be neither read nor put aside is not written over
    // in this run, whatever the setting says.
    bool held_ = false;
    bool dirty_ = false;
    std::optional<Clock::time_point> lastWrite_;
};

// Rows whose files have come back since they were marked "Missing" read
// "Unconvert" again.
void recheckMissingRows(JobList& jobs);

}  // namespace varnel
