#pragma once

#include <optional>
#include <string>
#include <vector>

#include "joblist/AudioFileinfo.h"
#include "tags/TagPicture.h"

namespace varnel {

// The columns of one row: "File Title", "File Path", "Time", "Size", "Status".
// The time, size and status texts are short enough to live inside the string
// itself, so a row allocates only for its caption, path and folder.
struct JobRow {
    std::string caption;
    std::string path;
    std::string time;
    std::string size;
    std::string status;
    // The folder Add Folder took the file from; empty for a file added alone.
    std::string addedFrom{};
    // The integrated loudness of the row's output in LUFS, when the run that
    // made it measured one; a new conversion of the row starts without it.
    std::optional<float> loudness{};

    bool operator==(const JobRow&) const = default;
};

// The tags the job list takes from a file; empty when absent. The picture is
// described, not held.
struct ListTags : TagTexts {
    std::optional<CoverPicture> picture{};
    std::vector<std::string> warnings{};  // for the user: what of the tags was left out, and why
};

}  // namespace varnel
