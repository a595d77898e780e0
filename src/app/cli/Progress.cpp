/*
 * Draws a single progress line on standard error, and only when standard error is a terminal. show
 * and showBatch build the text and suffix, then update skips the redraw when the whole per cent
 * and the label have not changed since the last draw. draw cuts the text to the terminal width and
 * rewrites the line in place. clear erases the line and resets the last per cent, so the next show
 * draws again.
 */
#include "cli/Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace varnel::cli {

Progress::Progress() : terminal_(::isatty(STDERR_FILENO) == 1) {}

void Progress::show(const std::string& label, int perTenThousand, const std::string& timing) {
    char percent[16];
    // Ten-thousandths become whole per cent, so 4237 gives " 42%".
    std::snprintf(percent, sizeof percent, " %3d%%", perTenThousand / 100);
    update(label, perTenThousand, label,
           percent + (timing.empty() ? std::string() : " \u00b7 " + timing));
}

void Progress::showBatch(int perTenThousand, const std::string& running,
                         const std::string& timing) {
    std::string text = std::to_string(perTenThousand / 100) + "% \u00b7 ";
    if (!timing.empty()) {
        text += timing + " \u00b7 ";
    }
    update(running, perTenThousand, text + running, "");
}

void Progress::update(const std::string& label, int perTenThousand, const std::string& text,
                      const std::string& suffix) {
    if (!terminal_) {
        return;
    }
    const int percent = perTenThousand / 100;
    if (percent == lastPercent_ && label == lastLabel_) {
        return;
    }
    lastPercent_ = percent;
    lastLabel_ = label;
    draw(text, suffix);
}

void Progress::draw(const std::string& text, const std::string& suffix) {
    std::size_t columns = 80;
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        columns = size.ws_col;
    }
    // One column is kept free beyond the suffix; a suffix as wide as the terminal leaves no room
    // for text.
    const std::size_t room = columns > suffix.size() + 1 ? columns - suffix.size() - 1 : 0;
    std::string shown;
    std::size_t width = 0;
    for (const char c : text) {
        // Counted in characters: a continuation byte of UTF-8 adds none.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++width > room) {
            break;
        }
        shown += c;
    }
    // \r returns to the line's start and \033[K erases what was drawn there before.
    std::fprintf(stderr, "\r\033[K%s%s", shown.c_str(), suffix.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void Progress::clear() {
    if (terminal_ && shown_) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
    shown_ = false;
    // Forces the next update to draw even when the per cent is unchanged.
    lastPercent_ = -1;
}

}  // namespace varnel::cli
