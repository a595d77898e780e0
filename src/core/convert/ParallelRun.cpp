/*
 * Converts a batch's rows on several lanes at once, each lane being a BatchConverter on its own
 * thread. Lane threads only post Reports to a queue guarded by mutex_. run(), on the caller's
 * thread, repeats a cycle: pump the interface, drain the queue into the job list and the owner,
 * start rows in row order while busy lanes are below laneLimit_, then wait up to 15 ms for a
 * report. A lane is free while its row is -1, and its Done report joins the thread and frees it.
 * claims_ is lent to the owner for the run and withdrawn at the end or in the destructor.
 */
#include "convert/ParallelRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include "base/RunFolder.h"
#include "convert/ConversionLane.h"
#include "joblist/JobList.h"
#include "joblist/JobTexts.h"

namespace varnel {

namespace {

// A lane's measured loudness travels in a report's number, in hundredths of a LU.
constexpr float kLoudnessScale = 100.0F;

}  // namespace

float ParallelRun::loudnessOf(const Report& report) {
    // The value is in hundredths. For example, -1423 reads back as -14.23 LUFS.
    return static_cast<float>(report.value) / kLoudnessScale;
}

ParallelRun::ParallelRun(BatchConverter& owner) : owner_(owner) {}

ParallelRun::~ParallelRun() {
    // A thread is still joinable only if its Done report was never handled. It is told to stop
    // before the join, so the join does not wait for a whole row.
    for (const std::unique_ptr<Lane>& lane : lanes_) {
        if (lane->thread.joinable()) {
            lane->converter->StopConverting();
            lane->thread.join();
        }
    }
    // A run left by an error of its own (not a row's) still shows how each
    // row that was running ended, never "Converting", and where its output went.
    for (const Report& report : queue_) {
        try {
            if (report.kind == Report::Kind::Status) {
                owner_.services_.jobs->setStatus(report.row, report.text);
            } else if (report.kind == Report::Kind::Loudness) {
                owner_.services_.jobs->setLoudness(report.row, loudnessOf(report));
            } else if (report.kind == Report::Kind::Finished && owner_.services_.rowFinished) {
                owner_.services_.rowFinished(report.row, report.text);
            }
        } catch (...) {
            // Nothing may leave a destructor; the run's own error is on its way.
        }
    }
    // claims_ dies with this object, so the owner must not keep pointing at it.
    owner_.claims_ = nullptr;
}

ParallelRun::Lane& ParallelRun::lane(std::size_t index) {
    if (index < lanes_.size()) {
        return *lanes_[index];
    }
    // Lanes are built on demand. startRow passes either a free lane's index or lanes_.size(), so
    // this appends at most one. Each callback only posts a report tagged with the lane's id, so
    // lane threads never touch the job list.
    auto lane = std::make_unique<Lane>();
    lane->parts = owner_.services_.makeLane();
    const int id = static_cast<int>(index);
    BatchServices services = lane->parts->services([this, id](const std::string& text) {
        post(Report::of(Report::Kind::Warning, id, 0, text));
    });
    services.rowStatus = [this, id](int row, const std::string& status) {
        post(Report::of(Report::Kind::Status, id, row, status));
    };
    services.rowLoudness = [this, id](int row, float lufs) {
        post(Report::of(Report::Kind::Loudness, id, row, {},
                        static_cast<int>(std::lround(lufs * kLoudnessScale))));
    };
    services.showProgress = [this, id](int value) {
        post(Report::of(Report::Kind::Progress, id, 0, {}, value));
    };
    services.rowFinished = [this, id](int row, const std::string& file) {
        post(Report::of(Report::Kind::Finished, id, row, file));
    };
    lane->converter = std::make_unique<BatchConverter>(std::move(services));
    lanes_.push_back(std::move(lane));
    return *lanes_.back();
}

void ParallelRun::post(Report report) {
    {
        std::lock_guard lock(mutex_);
        // Only the latest progress of a lane matters.
        if (report.kind == Report::Kind::Progress && !queue_.empty() &&
            queue_.back().kind == Report::Kind::Progress && queue_.back().lane == report.lane) {
            // Reports are merged only when the last queued report is progress from the same lane.
            // For example, 3000 followed by 3500 leaves a single 3500.
            queue_.back().value = report.value;
        } else {
            queue_.push_back(std::move(report));
        }
    }
    // The notify happens after the lock is released, so the woken coordinator can take the mutex
    // at once.
    reported_.notify_one();
}

void ParallelRun::drain() {
    std::deque<Report> reports;
    {
        std::lock_guard lock(mutex_);
        // The whole queue is taken under one short lock. The reports are then handled unlocked, so
        // lanes keep posting while the job list is updated.
        reports.swap(queue_);
    }
    for (Report& report : reports) {
        handle(report);
    }
}

void ParallelRun::handle(Report& report) {
    // Lanes are never removed, so a report's lane index stays valid for the whole run.
    Lane& from = *lanes_[static_cast<std::size_t>(report.lane)];
    switch (report.kind) {
        case Report::Kind::Status:
            owner_.services_.jobs->setStatus(report.row, report.text);
            break;
        case Report::Kind::Progress:
            // A row's progress only grows; the drop to 0 at its end is not the batch's.
            from.value = std::max(from.value, report.value);
            break;
        case Report::Kind::Loudness:
            owner_.services_.jobs->setLoudness(report.row, loudnessOf(report));
            break;
        case Report::Kind::Finished:
            if (owner_.services_.rowFinished) {
                owner_.services_.rowFinished(report.row, report.text);
            }
            break;
        case Report::Kind::Warning:
            owner_.warnOnce(report.text);
            break;
        case Report::Kind::Done:
            // Done is the last thing a lane thread posts, so this join only waits for the thread
            // to return.
            from.thread.join();
            from.row = -1;
            from.value = 0;
            ++finishedRows_;
            if (report.failure) {
                failures_.push_back(*report.failure);
            }
            if (report.crash) {
                if (!crash_) {
                    // Only the first crash is kept to be rethrown. Any crash also stops every
                    // running lane.
                    crash_ = report.crash;
                }
                stopLanes();
            }
            break;
    }
}

int ParallelRun::busyLanes() const {
    return static_cast<int>(std::count_if(lanes_.begin(), lanes_.end(),
                                          [](const auto& lane) { return lane->row >= 0; }));
}

ParallelRun::Start ParallelRun::startRow(int row) {
    std::size_t index = 0;
    // The first free lane is reused. If none is free, index ends at lanes_.size() and a new lane
    // is built.
    while (index < lanes_.size() && lanes_[index]->row >= 0) {
        ++index;
    }
    JobList& jobs = *owner_.services_.jobs;
    Lane* free = nullptr;
    try {
        free = &lane(index);
        free->parts->takeSettings();
    } catch (const Error& e) {
        // Out of files or memory beside the busy lanes: the row waits for one of
        // them to end, rather than failing with every row after it at once.
        if (busyLanes() > 0) {
            // The limit is set to the lanes now busy, and the row is tried again once one of them
            // ends.
            limitLanes(e.what());
            return Start::Waits;
        }
        failRow(row, e.what());
        return Start::Failed;
    }
    ExistingDecision decision;
    try {
        decision =
            owner_.decideExisting(row, BatchConverter::outputExtension(owner_.outputFormat_));
    } catch (const Error& e) {
        failRow(row, e.what());
        return Start::Failed;
    }
    if (decision.skip) {
        jobs.setStatus(row, kStatusSkipped);
        // A skipped row counts as finished, so progress and the end test include it.
        ++finishedRows_;
        return Start::Skipped;
    }
    LaneRow data;
    data.row = row;
    data.caption = jobs.row(row).caption;
    data.path = jobs.row(row).path;
    data.addedFrom = jobs.row(row).addedFrom;
    data.naming = owner_.naming_;
    data.replaceTarget = decision.replace;
    data.info = jobs.info(row);
    // Taken now: a Convert during the run changes the format of the rows that start after it.
    data.format = owner_.outputFormat_;
    data.fades = owner_.fades_;
    data.loudness = owner_.loudness_;
    data.gainDb = owner_.decidedGain(row);
    data.renderedSound = owner_.renderedSound(row);
    data.outputFolder = owner_.outputFolder_;
    // The same claims_ is shared by every lane; its names are guarded by claims_.mutex.
    data.claims = &claims_;
    data.albums = &owner_.albums_;
    data.beforePublish = owner_.beforePublish_;
    data.nameLimit = owner_.nameLimit_;
    // The status is kept so a row that has to wait can show its old status again.
    const std::string statusBefore = jobs.row(row).status;
    jobs.setStatus(row, kStatusConverting);
    try {
        // Names are chosen here, in row order, whichever row finishes first.
        data.outputFile =
            !decision.replace.empty()
                ? decision.replace
                : owner_.ChooseOutputFile(row, BatchConverter::outputExtension(data.format));
        // Sources whose extension is not audio get a render folder. One RunFolder is created for
        // the whole run, on first need.
        if (!isAudioExtension(lowerExtension(data.path))) {
            if (!owner_.runFolder_) {
                owner_.runFolder_ = std::make_unique<RunFolder>(owner_.services_.tempFolder);
            }
            data.renderFolder = owner_.runFolder_->path();
        }
    } catch (const Error& e) {
        failRow(row, e.what());
        return Start::Failed;
    }
    // The name is copied before data is moved, so its claim can still be released if the thread
    // fails to start.
    const std::string outputFile = data.outputFile;
    free->converter->takeLaneRow(std::move(data));
    BatchConverter* converter = free->converter.get();
    const int id = static_cast<int>(index);
    try {
        // The thread always posts Done. A ConversionError returned by convertRow goes in failure,
        // and any thrown exception goes in crash.
        free->thread = std::thread([this, converter, id, row] {
            Report done = Report::of(Report::Kind::Done, id, row);
            try {
                done.failure = converter->convertRow(row);
            } catch (...) {
                done.crash = std::current_exception();
            }
            post(std::move(done));
        });
    } catch (const std::system_error& e) {
        const std::string cause = describe("Cannot start converting", jobs.row(row).path, e.what());
        if (busyLanes() > 0) {
            // The row starts again later: its name is free for it then.
            {
                std::lock_guard lock(claims_.mutex);
                // The claimed name is released so the retried row can claim it again.
                claims_.names.erase(outputFile);
            }
            jobs.setStatus(row, statusBefore);
            limitLanes(cause);
            return Start::Waits;
        }
        failRow(row, cause);
        return Start::Failed;
    }
    // The lane counts as busy only once its thread is running.
    free->row = row;
    free->value = 0;
    return Start::Started;
}

void ParallelRun::failRow(int row, const std::string& message) {
    owner_.services_.jobs->setStatus(row, kStatusFailed);
    failures_.emplace_back(row, message);
    ++finishedRows_;
}

void ParallelRun::limitLanes(const std::string& cause) {
    // The limit is never below 1. For example, if the 4th row cannot start beside 3 busy lanes,
    // the limit becomes 3. Only the first cause is kept.
    laneLimit_ = std::max(1, busyLanes());
    if (limitCause_.empty()) {
        limitCause_ = cause;
    }
}

void ParallelRun::stopLanes() {
    // stopped_ makes run() start no more rows. Lanes already running are asked to stop.
    stopped_ = true;
    for (const std::unique_ptr<Lane>& lane : lanes_) {
        if (lane->row >= 0) {
            lane->converter->StopConverting();
        }
    }
}

void ParallelRun::showProgress() {
    if (rows_ <= 0) {
        return;
    }
    // Progress runs from 0 to 10000. Each finished row counts as 1, and each running lane adds its
    // own fraction. For example, 10 rows with 3 finished and lanes at 5000 and 2500 give 3.75,
    // which shows as 3750.
    double done = finishedRows_;
    for (const std::unique_ptr<Lane>& lane : lanes_) {
        if (lane->row >= 0) {
            done += lane->value / 10000.0;
        }
    }
    const int value = std::clamp(static_cast<int>(done * 10000.0 / rows_), 0, 10000);
    // The owner is called only when the shown value changes.
    if (value != shownProgress_) {
        shownProgress_ = value;
        owner_.progress(value);
    }
}

void ParallelRun::run() {
    rows_ = static_cast<int>(owner_.runRows_.size());
    // The run starts with the owner's jobs_ lanes; limitLanes may lower this later.
    laneLimit_ = owner_.jobs_;
    owner_.claims_ = &claims_;
    // A failure ends the run only when the owner does not keep going.
    const auto failedOut = [this] { return !failures_.empty() && !owner_.keepGoing_; };
    const auto ended = [this, &failedOut] { return stopped_ || crash_ || failedOut(); };
    int next = 0;
    for (;;) {
        owner_.pump();
        drain();
        // Once the owner is no longer converting, the running lanes are stopped, and only once.
        if (!owner_.converting_ && !stopped_) {
            stopLanes();
        }
        while (!ended() && next < rows_ && busyLanes() < laneLimit_) {
            if (startRow(owner_.runRows_[static_cast<std::size_t>(next)]) == Start::Waits) {
                // next is not advanced on Waits, so the same row is tried first in a later cycle.
                break;
            }
            ++next;
        }
        // The loop ends only with no lane busy, so every thread has been joined when run() leaves
        // it.
        if (busyLanes() == 0 && (next >= rows_ || ended())) {
            break;
        }
        showProgress();
        std::unique_lock lock(mutex_);
        // The wait ends early when a report arrives. Otherwise it ends after 15 ms, so the
        // interface is still pumped regularly.
        reported_.wait_for(lock, std::chrono::milliseconds(15), [this] { return !queue_.empty(); });
    }
    drain();
    showProgress();
    owner_.claims_ = nullptr;
    if (!limitCause_.empty()) {
        // For example: "only 2 rows could convert at once: <cause>".
        owner_.warnOnce("only " + std::to_string(laneLimit_) +
                        (laneLimit_ == 1 ? " row" : " rows") +
                        " could convert at once: " + limitCause_);
    }
    if (crash_) {
        // A crash is rethrown ahead of any row failures.
        std::rethrow_exception(crash_);
    }
    // Lanes finish in any order. The sort puts failures in row order, and being stable keeps
    // entries for the same row in order.
    std::stable_sort(
        failures_.begin(), failures_.end(),
        [](const ConversionError& a, const ConversionError& b) { return a.row() < b.row(); });
    if (failedOut()) {
        // Rows that were running beside the first failure may have failed too:
        // they are kept for the report, the first ends the run.
        const ConversionError first = failures_.front();
        // The first failure is thrown, and the rest are left with the owner.
        owner_.failures_.assign(failures_.begin() + 1, failures_.end());
        throw first;
    }
    owner_.failures_ = failures_;
}

}  // namespace varnel
