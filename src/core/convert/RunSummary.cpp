/*
 * Turns a run's outcome into text: one failure with its source, an elapsed time people can read,
 * and a one-line headline.
 */
#include "convert/RunSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varnel {

std::string RowFailure::text() const {
    // A message that already contains the path is returned as it is, so the path never shows
    // twice.
    if (path.empty() || message.find(path) != std::string::npos) {
        return message;
    }
    return "Cannot convert " + path + ": " + message;
}

std::string elapsedText(double seconds) {
    // Negative times count as 0, and totals are rounded with a minimum of 1. For example, 0.4
    // gives "1 s", and 3725 gives "1 h 02 min".
    const long total = std::max(1L, std::lround(std::max(0.0, seconds)));
    char text[48];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld h %02ld min", total / 3600, total / 60 % 60);
    } else if (total >= 60) {
        std::snprintf(text, sizeof text, "%ld min %02ld s", total / 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld s", total);
    }
    return text;
}

std::string RunSummary::headline() const {
    // The word is singular only for one row: "1 of 1 file converted in 5 s".
    std::string text = std::to_string(converted) + " of " + std::to_string(rows) +
                       (rows == 1 ? " file" : " files") + " converted in " + elapsedText(seconds);
    if (stopped > 0) {
        text += ", " + std::to_string(stopped) + " stopped";
    }
    if (!failures.empty()) {
        text += ", " + std::to_string(failures.size()) + " failed";
    }
    return text;
}

}  // namespace varnel
