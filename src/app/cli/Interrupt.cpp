/*
 * Installs a SIGINT handler that only sets the atomic interrupted flag while an InterruptAsStop
 * lives, and restores the previous action afterwards. A SIGINT that was already ignored is left
 * alone.
 */
#include "cli/Interrupt.h"

namespace varnel::cli {

std::atomic<bool> interrupted{false};

namespace {

extern "C" void onInterrupt(int) {
    interrupted = true;
}

}  // namespace

InterruptAsStop::InterruptAsStop() {
    struct sigaction current {};
    ::sigaction(SIGINT, nullptr, &current);
    ignored_ = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
    if (ignored_) {
        return;
    }
    struct sigaction stop {};
    stop.sa_handler = onInterrupt;
    sigemptyset(&stop.sa_mask);
    // SA_RESTART lets system calls interrupted by Ctrl-C resume instead of failing with EINTR.
    stop.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &stop, &previous_);
}

InterruptAsStop::~InterruptAsStop() {
    if (!ignored_) {
        ::sigaction(SIGINT, &previous_, nullptr);
    }
}

}  // namespace varnel::cli
