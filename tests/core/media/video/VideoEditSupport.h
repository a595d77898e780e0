#pragma once

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "media/video/TVideoEdit.h"

namespace varnel::test {

// What the caller of one SaveAudio saw, delivered by its own pump.
struct Rendering {
    std::vector<double> progress;
    int completes = 0;
    int foreignThreadEvents = 0;  // handlers that ran off the calling thread
    std::string error;            // lastError() at the latest OnComplete
    std::vector<std::string> errors;
};

// Hooks the handlers of `edit` up to `seen`.
void watch(TVideoEdit& edit, Rendering& seen);

// Pumps like the program does until OnComplete has come `count` times (60 s
// at most), then a little longer to catch one too many.
void pumpUntilComplete(TVideoEdit& edit, const Rendering& seen, int count = 1);

// ClearClips, AddClip(source, start, stop), SaveAudio(wav, channels, rate,
// bytes) and the pump.
Rendering render(TVideoEdit& edit, const std::filesystem::path& source,
                 const std::filesystem::path& wav, double start = 0.0, double stop = 0.0,
                 int channels = 2, int rate = 44100, int bytes = 2);

// The names of the files in a folder.
std::vector<std::string> listFolder(const std::filesystem::path& folder);

}  // namespace varnel::test
