#include "cli/Progress.h"

#include <sys/ioctl.h>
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

void Progress::showBatch(int perTenThousand, const std::string& running) {
    if (!terminal_) {
        return;
    }
    const int percent = perTenThousand / 100;
    if (percent == lastPercent_ && running == lastLabel_) {
        return;
    }
    lastPercent_ = percent;
    lastLabel_ = running;
    draw(std::to_string(percent) + "% \u00b7 " + running);
}

void Progress::draw(const std::string& line) {
    // A line longer than the terminal would wrap, and the next redraw would
    // leave its first part behind.
    std::size_t columns = 80;
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        columns = size.ws_col;
    }
    std::string shown;
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const bool starts = (byte & 0xC0) != 0x80;
        if (starts && ++width >= columns) {
            break;
        }
        shown += line[i];
    }
    std::fprintf(stderr, "\r\033[K%s", shown.c_str());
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
