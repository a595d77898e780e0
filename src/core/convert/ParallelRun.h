#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "convert/BatchConverter.h"

namespace varnel {

// One batch with up to BatchConverter::jobs() rows converting at once. It runs
// on the caller's thread as the coordinator: it alone touches the job list,
// pumps the user interface, starts rows in row order on free lanes, and takes
// what the lanes report (status, progress, outputs, warnings) from a queue.
// Each lane converts its row on a thread of its own with its own components.
class ParallelRun {
public:
    explicit ParallelRun(BatchConverter& owner);
    // Stops and waits for every lane still running.
    ~ParallelRun();
    ParallelRun(const ParallelRun&) = delete;
    ParallelRun& operator=(const ParallelRun&) = delete;

    // Ends like the one-row-at-a-time run: a failed row raises its
    // ConversionError unless the owner keeps going. Rows that were running
    // when a row failed finish first.
    void run();

private:
    struct Lane {
        std::unique_ptr<ConversionLane> parts;
        std::unique_ptr<BatchConverter> converter;
        std::thread thread;
        int row = -1;  // -1: free
        int value = 0;
    };

    struct Report {
        enum class Kind { Status, Progress, Finished, Warning, Loudness, Done };
        Kind kind = Kind::Status;
        int lane = 0;
        int row = 0;
        int value = 0;
        std::string text;
        std::optional<ConversionError> failure;
        std::exception_ptr crash;

        static Report of(Kind kind, int lane, int row = 0, std::string text = {}, int value = 0) {
            Report report;
            report.kind = kind;
            report.lane = lane;
            report.row = row;
            report.text = std::move(text);
            report.value = value;
            return report;
        }
    };

    Lane& lane(std::size_t index);
    static float loudnessOf(const Report& report);
    void post(Report report);
    // Takes the queued reports on the coordinating thread.
    void drain();
    void handle(Report& report);
    enum class Start { Started, Skipped, Failed, Waits };
    // Waits: no lane could be set up beside the busy ones; the row is
    // started again when one of them is free.
    Start startRow(int row);
    void failRow(int row, const std::string& message);
    // Fewer rows at once from now on; the user is told why after the run.
    void limitLanes(const std::string& cause);
    void stopLanes();
    int busyLanes() const;
    void showProgress();

    BatchConverter& owner_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    NameClaims claims_;
    int rows_ = 0;
    int laneLimit_ = 1;
    std::string limitCause_;
    int finishedRows_ = 0;
    int shownProgress_ = -1;
    bool stopped_ = false;
    std::vector<ConversionError> failures_;
    std::exception_ptr crash_;

    std::mutex mutex_;
    std::condition_variable reported_;
    std::deque<Report> queue_;
};

}  // namespace varnel
