/*
 * Runs one thread per probe to measure files, and parks each result in a ring of kAhead slots that
 * next() empties strictly in file order. started_ and taken_, both guarded by mutex_, keep the
 * workers at most kAhead files ahead, and changed_ wakes either side when the other moves. stop()
 * ends the threads; it runs from the destructor and from a constructor that fails.
 */
#include "joblist/ProbePool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace varnel {

ProbePool::ProbePool(const std::vector<std::string>& paths, std::vector<Probe> probes)
    : paths_(paths), probes_(std::move(probes)), slots_(kAhead) {
    if (probes_.empty()) {
        throw std::invalid_argument("ProbePool needs at least one probe");
    }
    workers_.reserve(probes_.size());
    try {
        for (const Probe& probe : probes_) {
            // Each lambda holds a reference to its own element of probes_, which is not changed
            // after construction.
            workers_.emplace_back([this, &probe] { work(probe); });
        }
    } catch (...) {
        // The threads that did start end before the pool goes.
        stop();
        throw;
    }
}

ProbePool::~ProbePool() {
    stop();
}

void ProbePool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

void ProbePool::work(const Probe& probe) {
    // The thread that shows the rows comes first: a window stays answering
    // while its files are measured on every processor.
    errno = 0;
    // getpriority may legitimately return -1, so errno, cleared above, is what tells failure. The
    // nice value is capped at 19: a starter at 17 gives its workers 19, not 21.
    const int own = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0) {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), std::min(own + kLowerBy, 19));
    }
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] {
                // Keeping started_ below taken_ + kAhead stops a slot from being overwritten
                // before it is taken: with kAhead 512 and nothing taken, files 0 to 511 may start,
                // and file 512, which reuses slot 0, waits.
                return stopping_ || started_ >= paths_.size() || started_ < taken_ + kAhead;
            });
            if (stopping_ || started_ >= paths_.size()) {
                return;
            }
            index = started_++;
        }
        ProbedFile result;
        try {
            result = probe(paths_[index]);
        } catch (...) {
            // A throwing probe still fills its slot, carrying the exception, so later files are
            // not held up.
            result.failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            slots_[index % kAhead] = std::move(result);
        }
        changed_.notify_all();
    }
}

std::optional<ProbedFile> ProbePool::next(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (taken_ >= paths_.size()) {
        return std::nullopt;
    }
    std::optional<ProbedFile>& slot = slots_[taken_ % kAhead];
    if (!changed_.wait_for(lock, wait, [&] { return slot.has_value(); })) {
        return std::nullopt;
    }
    std::optional<ProbedFile> result = std::exchange(slot, std::nullopt);
    ++taken_;
    lock.unlock();
    changed_.notify_all();
    return result;
}

}  // namespace varnel
