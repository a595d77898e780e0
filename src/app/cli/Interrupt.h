#pragma once

#include <signal.h>

#include <atomic>

namespace varnel::cli {

// Set by Ctrl-C while an InterruptAsStop lives.
extern std::atomic<bool> interrupted;

// Ctrl-C stops the run while it lasts. A program started with SIGINT ignored
// (a background job of a shell script) keeps it ignored, as its caller asked.
class InterruptAsStop {
public:
    InterruptAsStop();
    ~InterruptAsStop();
    InterruptAsStop(const InterruptAsStop&) = delete;
    InterruptAsStop& operator=(const InterruptAsStop&) = delete;

private:
    struct sigaction previous_ {};
    bool ignored_ = false;
};

}  // namespace varnel::cli
