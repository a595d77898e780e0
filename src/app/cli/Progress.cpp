#include "cli/Progress.h"

#include <unistd.h>

#include <cstdio>

namespace varnel::cli {

Progress::Progress() : terminal_(::isatty(STDERR_FILENO) == 1) {}

void Progress::show(const std::string& label, int perTenThousand) {
    if (!terminal_) {
        return;
    }
    const int percent = perTenThousand / 100;
    if (percent == lastPercent_ && label == lastLabel_) {
        return;
    }
    lastPercent_ = percent;
    lastLabel_ = label;
    std::fprintf(stderr, "\r\033[K%s %3d%%", label.c_str(), percent);
    std::fflush(stderr);
    shown_ = true;
}

void Progress::clear() {
    if (terminal_ && shown_) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
    shown_ = false;
    lastPercent_ = -1;
}

}  // namespace varnel::cli
