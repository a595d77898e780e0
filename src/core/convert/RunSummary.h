#pragma once

#include <string>
#include <vector>

namespace varnel {

// A row a run could not convert: which row, its source and the error's message.
struct RowFailure {
    int row = 0;
    std::string path;
    std::string message;

    // The message, led by the source's path unless it names the file already:
    // "Cannot convert /music/a.wav: no free name for a.mp3 in /out/".
    std::string text() const;
};

// How a run ended, for the box, notification or line that tells it: the rows
// it took on, how each ended and how long the run took.
struct RunSummary {
    int rows = 0;                      // rows the run took on
    int converted = 0;                 // rows that read "Finish" at its end
    int stopped = 0;                   // rows a Stop ended midway
    std::vector<RowFailure> failures;  // in row order
    double seconds = 0.0;

    // "3 of 4 files converted in 12 s, 1 failed"
    std::string headline() const;
};

// A length of time as a person reads it: "12 s", "3 min 05 s", "1 h 02 min";
// under a second counts as one.
std::string elapsedText(double seconds);

}  // namespace varnel
