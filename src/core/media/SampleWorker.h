#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace varnel::media {

// Hands blocks of interleaved samples to a function that runs on a thread of
// its own, so that the caller (an encoder, a decoder) and the function work at
// the same time. The blocks are copied into a few buffers that are reused; when
// all are waiting, add() waits too, so memory stays bounded however fast the
// caller is. The function sees every frame once, in order, in blocks of its
// own size.
//
// The thread starts with the first full buffer and ends in finish(), so an
// idle worker holds none.
class SampleWorker {
public:
    using Consumer = std::function<void(const float* interleaved, std::int64_t frames)>;

    SampleWorker(int channels, Consumer consume);
    // Stops the thread; what it has not taken yet is dropped.
    ~SampleWorker();
    SampleWorker(const SampleWorker&) = delete;
    SampleWorker& operator=(const SampleWorker&) = delete;

    // Copies the frames for the thread. Raises what the function raised on an
    // earlier block, if it did.
    void add(const float* interleaved, std::int64_t frames);
    // Returns when the function has taken every frame added so far. Raises
    // what it raised, if it did, now and at every later call: after a failure
    // the function is not called again, and nothing it left half done may be
    // taken for a result.
    void finish();
    // After finish(): the buffers go; a later add() makes them anew.
    void release();

private:
    void handOver();
    void run();
    void raiseFailure();

    int channels_ = 1;
    Consumer consume_;
    std::vector<float> filling_;  // the caller's, until full

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> waiting_;  // for the thread, in order
    std::vector<std::vector<float>> spare_;   // emptied by the thread
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace varnel::media
