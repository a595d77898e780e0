#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "joblist/FileProbe.h"

namespace varnel {

// Measures files on several threads and hands the results back one at a time,
// in the order the files were given. The workers run at most a fixed number of
// files ahead of the taker, so a slow taker never holds more than that.
class ProbePool {
public:
    // Measures one file; each worker calls only its own.
    using Probe = std::function<ProbedFile(const std::string& path)>;

    // One worker per probe (at least one must be given); `paths` must outlive the pool.
    ProbePool(const std::vector<std::string>& paths, std::vector<Probe> probes);
    // Lets each worker finish the file it is on, and waits for it.
    ~ProbePool();
    ProbePool(const ProbePool&) = delete;
    ProbePool& operator=(const ProbePool&) = delete;

    // The next file's result once it is there, waiting at most `wait`;
    // nothing when it is not there yet or every file was taken.
    std::optional<ProbedFile> next(std::chrono::milliseconds wait);
    bool finished() const { return taken_ >= paths_.size(); }

private:
    void work(const Probe& probe);
    void stop();

    static constexpr std::size_t kAhead = 512;
    static constexpr int kLowerBy = 4;  // the workers' nice value above their starter's

    const std::vector<std::string>& paths_;
    std::vector<Probe> probes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<ProbedFile>> slots_;  // file i in slot i % kAhead
    std::size_t started_ = 0;                       // files a worker has taken up
    std::size_t taken_ = 0;                         // results handed back
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace varnel
