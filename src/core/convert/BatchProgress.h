#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel {

class JobList;

// Playing time of a row in seconds: audio rows keep milliseconds in their
// record, video rows whole seconds.
double rowPlayingSeconds(const std::string& path, std::int32_t duration);

// Where a running batch stands, for a status line: the running row ("3 of 12"),
// the speed in multiples of real time and the time left. It only does the
// arithmetic; the caller tells it the clock and which row runs.
class BatchProgress {
public:
    using Clock = std::chrono::steady_clock;

    // A batch over rows of these playing times starts now.
    void start(std::vector<double> rowSeconds, Clock::time_point now);
    // The batch over the rows of the list as they are now.
    void start(const JobList& jobs, Clock::time_point now);
    // The batch over these rows of the list; the others count no time.
    void start(const JobList& jobs, const std::vector<int>& rows, Clock::time_point now);
    // Row `row` (from 0) has reached `value` of 10000.
    void update(int row, int value, Clock::time_point now);
    void stop() { running_ = false; }
    // Rows run at once: the values given are the whole batch's progress, and
    // the row is the latest to start.
    void setWholeBatch(bool whole) { wholeBatch_ = whole; }
    // Rows run at once: those running now (from 0, ascending), so that the
    // row text names each of them, "rows 2, 5 and 6 of 12", never a finished
    // row between them.
    void setRunningRows(std::vector<int> rows) { runningRows_ = std::move(rows); }
    bool wholeBatch() const { return wholeBatch_; }

    bool running() const { return running_; }
    int row() const { return row_; }
    int rowCount() const { return static_cast<int>(rowSeconds_.size()); }

    // "3 of 12", or "rows 3 and 5 of 12" while several run; empty when no batch runs.
    std::string rowText() const;
    // Seconds of sound done per second of wall time; nothing until it can be told.
    std::optional<double> speed() const;
    // Wall seconds to the end of the batch at the speed so far.
    std::optional<double> remainingSeconds() const;
    // "3 of 12 · 4.2× · 01:23 left", the parts that are known.
    std::string summary() const;
    // The speed and the time left alone, "4.2× · 01:23 left", as far as known.
    std::string timingText() const;

private:
    double mediaDone() const;
    double mediaTotal() const;

    std::vector<double> rowSeconds_;
    Clock::time_point started_{};
    Clock::time_point now_{};
    int row_ = 0;
    int value_ = 0;
    bool running_ = false;
    bool wholeBatch_ = false;
    std::vector<int> runningRows_;
};

// "01:23" below an hour, "1:02:03" from an hour on.
std::string remainingText(double seconds);

}  // namespace varnel
