#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "joblist/JobRow.h"

namespace varnel {

class IAudioFile2;

// What measures a file and reads its tags. Nothing in it is shared with
// another probe running at the same time, but for videoDuration, which must
// take being called from several threads at once.
struct ProbeTools {
    IAudioFile2* reader = nullptr;
    const std::function<ListTags(const std::string&)>* readTags = nullptr;
    const std::function<double(const std::string&)>* videoDuration = nullptr;
};

// One file measured for the list: a whole row with its record, or the message
// that tells the user why it is not listed.
struct ProbedFile {
    JobRow row;
    AudioFileinfo info;
    std::optional<std::string> refusal;
    std::vector<std::string> warnings;  // of its tags, for the user
    // What a reader raised that is no std::exception; it ends the add.
    std::exception_ptr failure;
};

// Measures one file by the audio or the video probe, by its extension. A file
// that cannot be read at all is refused with its cause; one a reader fails on
// (damaged tags, a cut header) as not supported, with the reader's cause.
ProbedFile probeFile(const std::string& path, const ProbeTools& tools);
ProbedFile probeAudioFile(const std::string& path, const ProbeTools& tools);
ProbedFile probeVideoFile(const std::string& path, const ProbeTools& tools);

}  // namespace varnel
