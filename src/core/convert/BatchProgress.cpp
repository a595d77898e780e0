/*
 * Works out where a running batch stands from playing times alone. start records each row's
 * playing seconds and the start time, and update records the current row, its progress out of
 * 10000 and the current time. mediaDone turns those into seconds of sound finished, speed divides
 * that by wall time, and remainingSeconds divides the sound still to do by that speed. rowText,
 * timingText and summary format the results, and all three are empty once stop clears running_.
 * update only has meaning after a start, since it clamps the row against the row count that start
 * set.
 */
#include "convert/BatchProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "joblist/JobList.h"
#include "joblist/JobTexts.h"

namespace varnel {
namespace {

// Less than this much sound or wall time says nothing reliable about speed.
constexpr double kMinimumWallSeconds = 0.5;
constexpr double kMinimumMediaSeconds = 0.1;

}  // namespace

// A zero or negative duration counts as no time, so rows of unknown length add nothing to the
// totals.
double rowPlayingSeconds(const std::string& path, std::int32_t duration) {
    if (duration <= 0) {
        return 0.0;
    }
    // If isAudioExtension accepts the path's extension, 184000 becomes 184.0 seconds; for any
    // other row, 184 stays 184.0.
    return isAudioExtension(lowerExtension(path)) ? duration / 1000.0 : double(duration);
}

// started_ and now_ both become now, so speed reports nothing until an update moves the clock.
// wholeBatch_ is left as it was.
void BatchProgress::start(std::vector<double> rowSeconds, Clock::time_point now) {
    rowSeconds_ = std::move(rowSeconds);
    started_ = now;
    now_ = now;
    row_ = 0;
    value_ = 0;
    runningRows_.clear();
    running_ = true;
}

// Every row of the list takes part.
void BatchProgress::start(const JobList& jobs, Clock::time_point now) {
    std::vector<int> rows(static_cast<std::size_t>(jobs.count()));
    for (int i = 0; i < jobs.count(); ++i) {
        rows[static_cast<std::size_t>(i)] = i;
    }
    start(jobs, rows, now);
}

void BatchProgress::start(const JobList& jobs, const std::vector<int>& rows,
                          Clock::time_point now) {
    // The vector has one entry per list row, so indices match row numbers; rows not named, or
    // named out of range, stay at 0 seconds.
    std::vector<double> seconds(static_cast<std::size_t>(jobs.count()), 0.0);
    for (const int i : rows) {
        if (i >= 0 && i < jobs.count()) {
            seconds[static_cast<std::size_t>(i)] =
                rowPlayingSeconds(jobs.row(i).path, jobs.info(i).Duration);
        }
    }
    start(std::move(seconds), now);
}

void BatchProgress::update(int row, int value, Clock::time_point now) {
    // With no rows, max(0, -1) keeps the upper bound at 0, so row_ becomes 0 instead of the clamp
    // getting an inverted range.
    row_ = std::clamp(row, 0, std::max(0, rowCount() - 1));
    value_ = std::clamp(value, 0, 10000);
    // Keeps now_ from falling before started_, so the wall time is never negative.
    now_ = std::max(now, started_);
}

double BatchProgress::mediaDone() const {
    if (wholeBatch_) {
        // Here value_ is the share of the whole batch: 600 s in total at 2500 gives 150 s.
        return mediaTotal() * value_ / 10000.0;
    }
    double done = 0.0;
    // Rows before row_ count in full and the current row counts by its fraction. With rows of 60,
    // 120 and 30 s, row 1 at 5000 gives 60 + 60 = 120 s.
    for (int i = 0; i < row_ && i < rowCount(); ++i) {
        done += rowSeconds_[static_cast<std::size_t>(i)];
    }
    if (row_ < rowCount()) {
        done += rowSeconds_[static_cast<std::size_t>(row_)] * value_ / 10000.0;
    }
    return done;
}

double BatchProgress::mediaTotal() const {
    double total = 0.0;
    for (double seconds : rowSeconds_) {
        total += seconds;
    }
    return total;
}

std::string BatchProgress::rowText() const {
    if (!running_ || rowCount() == 0) {
        return {};
    }
    const std::string of = " of " + std::to_string(rowCount());
    // Checks that every running row is a valid index; an empty list passes.
    const bool known = std::all_of(runningRows_.begin(), runningRows_.end(),
                                   [this](int row) { return row >= 0 && row < rowCount(); });
    // Falls back to the single row_ whenever the running rows cannot be named.
    if (!wholeBatch_ || runningRows_.empty() || !known) {
        return std::to_string(row_ + 1) + of;
    }
    if (runningRows_.size() == 1) {
        return std::to_string(runningRows_.front() + 1) + of;
    }
    std::string text = "rows ";
    for (std::size_t i = 0; i < runningRows_.size(); ++i) {
        if (i > 0) {
            // Rows {1, 4, 5} of 12 read "rows 2, 5 and 6 of 12".
            text += i + 1 == runningRows_.size() ? " and " : ", ";
        }
        text += std::to_string(runningRows_[i] + 1);
    }
    return text + of;
}

std::optional<double> BatchProgress::speed() const {
    const double wall = std::chrono::duration<double>(now_ - started_).count();
    const double done = mediaDone();
    // Under half a second of wall time, or under a tenth of a second of sound, gives no speed.
    if (!running_ || wall < kMinimumWallSeconds || done < kMinimumMediaSeconds) {
        return std::nullopt;
    }
    // 120 s of sound in 30 s of wall time gives 4.0.
    return done / wall;
}

std::optional<double> BatchProgress::remainingSeconds() const {
    const std::optional<double> rate = speed();
    if (!rate) {
        return std::nullopt;
    }
    // With 600 s in total, 120 s done and a rate of 4, this is 120 wall seconds; the left-over
    // sound never goes below 0.
    return std::max(0.0, mediaTotal() - mediaDone()) / *rate;
}

std::string remainingText(double seconds) {
    // Rounds to the nearest whole second, and a negative input counts as 0.
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    // 3723 s gives "1:02:03" and 83 s gives "01:23".
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    } else {
        std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
    }
    return text;
}

std::string BatchProgress::summary() const {
    std::string text = rowText();
    if (text.empty()) {
        return text;
    }
    if (const std::string timing = timingText(); !timing.empty()) {
        // The parts are joined with a middle dot.
        text += " \u00b7 " + timing;
    }
    return text;
}

std::string BatchProgress::timingText() const {
    std::string text;
    if (!running_) {
        return text;
    }
    if (const std::optional<double> rate = speed()) {
        char buffer[32];
        // One decimal followed by the multiplication sign, as in "4.2×".
        std::snprintf(buffer, sizeof buffer, "%.1f\u00d7", *rate);
        text += buffer;
    }
    // remainingSeconds is empty exactly when speed is, so the time left only shows after the
    // speed.
    if (const std::optional<double> left = remainingSeconds()) {
        text += (text.empty() ? "" : " \u00b7 ") + remainingText(*left) + " left";
    }
    return text;
}

}  // namespace varnel
