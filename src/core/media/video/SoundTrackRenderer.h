#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

#include "media/video/WavFileWriter.h"

namespace varnel::media::video {

struct RenderClip {
    std::filesystem::path file;
    double start = 0.0;  // seconds into the sound track
    double stop = 0.0;   // not after start: to the end
};

// Renders the sound of clips, one after another, into one WAV file.
class SoundTrackRenderer {
public:
    // percent from 0 to 100, total seconds of the clips (0 when not known).
    using Progress = std::function<void(double percent, double totalSeconds)>;

    SoundTrackRenderer(std::vector<RenderClip> clips, std::filesystem::path target,
                       PcmFormat format, const std::atomic<bool>& cancel, Progress progress);

    // Raises RenderingCancelled when cancelled, another Error when the
    // rendering fails; the target is then left as it was.
    void run();

private:
    double measureClips() const;
    void renderClip(const RenderClip& clip, WavFileWriter& wav);
    void reportProgress();

    std::vector<RenderClip> clips_;
    std::filesystem::path target_;
    PcmFormat format_;
    const std::atomic<bool>& cancel_;
    Progress progress_;
    double totalSeconds_ = 0.0;
    std::int64_t framesWritten_ = 0;
    int lastPercent_ = -1;
};

}  // namespace varnel::media::video
