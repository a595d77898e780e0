/*
 * Moves the caller's samples to a worker thread through three containers guarded by one mutex.
 * add() copies frames into filling_, handOver() queues each full buffer on waiting_, and run()
 * takes them in order, calls the consumer without the lock, and returns the emptied vector to
 * spare_ for reuse. The condition variable changed_ signals every change on either side. A
 * consumer exception is stored in failure_, empties the queue, and is rethrown on the caller's
 * thread by add(), handOver() and finish(). finish() sets stopping_ so that run() returns once
 * waiting_ is drained.
 */
#include "media/SampleWorker.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace varnel::media {
namespace {

// Large enough that handing a buffer over costs nothing next to its work,
// small enough that a few stay in the cache.
constexpr std::size_t kBufferSamples = 32768;
// Buffers that may wait for the thread at once.
constexpr std::size_t kWaiting = 3;

}  // namespace

// channels_ is at least 1, so the divisions in add() and run() never divide by zero.
SampleWorker::SampleWorker(int channels, Consumer consume)
    : channels_(std::max(channels, 1)), consume_(std::move(consume)) {}

// waiting_ is cleared before stopping_ is set, so run() ends after the block it may be consuming
// instead of working through the queue.
SampleWorker::~SampleWorker() {
    {
        const std::lock_guard lock(mutex_);
        waiting_.clear();
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SampleWorker::add(const float* interleaved, std::int64_t frames) {
    const std::size_t channels = static_cast<std::size_t>(channels_);
    // Whole frames only, at least one.
    const std::size_t capacity = std::max<std::size_t>(kBufferSamples / channels, 1) * channels;
    // Zero or negative frames copy nothing, but an earlier failure is still rethrown below.
    std::size_t left = frames > 0 ? static_cast<std::size_t>(frames) * channels : 0;
    while (left > 0) {
        // A vector taken from spare_ keeps its capacity, so this reserve runs only for a fresh
        // buffer.
        if (filling_.capacity() < capacity) {
            filling_.reserve(capacity);
        }
        const std::size_t take = std::min(left, capacity - filling_.size());
        filling_.insert(filling_.end(), interleaved, interleaved + take);
        interleaved += take;
        left -= take;
        if (filling_.size() == capacity) {
            handOver();
        }
    }
    // The check runs even when no buffer was handed over, so an earlier consumer error surfaces on
    // the next add().
    const std::lock_guard lock(mutex_);
    raiseFailure();
}

void SampleWorker::handOver() {
    std::unique_lock lock(mutex_);
    // Blocks while kWaiting buffers are queued, which bounds memory; a failure also ends the wait
    // so it can be rethrown at once.
    changed_.wait(lock, [this] { return waiting_.size() < kWaiting || failure_; });
    raiseFailure();
    waiting_.push_back(std::move(filling_));
    // filling_ is reset because a moved-from vector is left in an unspecified state; a spare, if
    // there is one, replaces it with its capacity.
    filling_ = {};
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    // The thread starts on the first hand-over, and again after finish() has joined the previous
    // one.
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: do the work here, as if finishing.
            stopping_ = true;
            // With stopping_ set, run() consumes every waiting buffer on this thread and returns;
            // stopping_ is cleared afterwards so a later thread does not stop at once.
            lock.unlock();
            run();
            lock.lock();
            stopping_ = false;
            raiseFailure();
            return;
        }
    }
    lock.unlock();
    changed_.notify_all();
}

void SampleWorker::finish() {
    // A partly filled last buffer is queued here, and may wait like any other.
    if (!filling_.empty()) {
        handOver();
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    const std::lock_guard lock(mutex_);
    // Cleared so that an add() after finish() starts a thread that waits for blocks instead of
    // returning.
    stopping_ = false;
    raiseFailure();
}

// Needs mutex_ held. failure_ is never cleared, so every later call rethrows the same exception.
void SampleWorker::raiseFailure() {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

void SampleWorker::run() {
    const std::int64_t channels = channels_;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Returns only once stopping_ is set and nothing waits, so finish() knows every buffer was
        // consumed.
        changed_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
        if (waiting_.empty()) {
            return;
        }
        std::vector<float> block = std::move(waiting_.front());
        waiting_.pop_front();
        // After a failure, blocks are still recycled but never passed to the consumer.
        if (!failure_) {
            lock.unlock();
            std::exception_ptr failure;
            try {
                // Every buffer holds whole frames, because add() fills buffers only in multiples
                // of channels_.
                consume_(block.data(), static_cast<std::int64_t>(block.size()) / channels);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            if (failure) {
                failure_ = failure;
                // Dropping the queue ends any wait in handOver(), and the consumer sees nothing
                // after the block that failed.
                waiting_.clear();
            }
        }
        block.clear();
        spare_.push_back(std::move(block));
        // The lock is dropped before notifying, so a caller blocked in handOver() can proceed, and
        // it is retaken before the loop waits again.
        lock.unlock();
        changed_.notify_all();
        lock.lock();
    }
}

void SampleWorker::release() {
    const std::lock_guard lock(mutex_);
    filling_ = {};
    spare_ = {};
}

}  // namespace varnel::media
