#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

namespace varnel {

class JobList;

// Keeps the job list across restarts in one file. Changes mark the list as
// changed; it is written again at most once a second (the caller's clock
// says when, so that nothing here waits), and at close. Each write replaces
// the file whole, so a kill leaves the list of the last write. The list's
// bytes are made on the caller's thread; the file is written and synced on
// another, so that a long list does not hold the window up.
class JobListKeeper {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::seconds(1);

    JobListKeeper(JobList& jobs, std::filesystem::path file);
    ~JobListKeeper();
    JobListKeeper(const JobListKeeper&) = delete;
    JobListKeeper& operator=(const JobListKeeper&) = delete;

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
    // Starts a write of the list if it changed, a second has passed since
    // the last one started and that one has ended; true when it started one.
    // A write that failed raises FileError naming the file at the next tick
    // (or flush, or waitForWrite); the list is then marked as changed again.
    bool tick(Clock::time_point now);
    // How long until tick has something to do: start a write, or see how
    // the one under way ended. Nothing when nothing waits.
    std::optional<Clock::duration> dueIn(Clock::time_point now) const;
    // Writes now if the list changed, and waits until the file is written
    // (the window closes).
    void flush(Clock::time_point now);
    // Waits for the write under way; raises its error.
    void waitForWrite();
    bool writing() const { return pending_.valid(); }

private:
    // Starts writing the list as it is now.
    void write(Clock::time_point now);
    // The write under way has ended: raises its error.
    void collectWrite();

    JobList& jobs_;
    std::filesystem::path file_;
    bool enabled_ = true;
    // A list that could be neither read nor put aside is not written over
    // in this run, whatever the setting says.
    bool held_ = false;
    bool dirty_ = false;
    std::optional<Clock::time_point> lastWrite_;
    std::future<void> pending_;
    std::size_t lastBytes_ = 0;
};

// Rows whose files have come back since they were marked "Missing" read
// "Unconvert" again.
void recheckMissingRows(JobList& jobs);

}  // namespace varnel
