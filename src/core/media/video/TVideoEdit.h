#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "media/video/IVideoEdit.h"
#include "media/video/SoundTrackRenderer.h"

namespace varnel {

// The video edit component on FFmpeg. A rendering runs on a worker thread of
// its own; its events wait in a queue until the caller's thread takes them
// with deliverEvents(), so no handler ever runs on the worker.
class TVideoEdit : public IVideoEdit {
public:
    TVideoEdit();
    // Cancels a running rendering and waits for it; queued events are dropped.
    ~TVideoEdit() override;
    TVideoEdit(const TVideoEdit&) = delete;
    TVideoEdit& operator=(const TVideoEdit&) = delete;

    double GetDuration(const std::string& fileName) override;
    bool AddClip(const std::string& fileName, double start, double stop) override;
    void ClearClips() override;
    bool SaveAudio(const std::string& fileName, std::int16_t channels, std::int32_t sampleRate,
                   std::int16_t bytesPerSample) override;

    void cancel() override;
    void deliverEvents() override;
    bool waitForEvents(std::chrono::milliseconds timeout) override;
    bool isRendering() const override;
    std::string lastError() const override;

    // Called on the worker thread whenever an event is queued, e.g. to wake
    // the user interface's event loop; it must not call back into this object.
    void setEventNotifier(std::function<void()> notifier);

private:
    struct Event {
        bool complete = false;
        double curPos = 0.0;
        double duration = 0.0;
        std::string error;  // complete only: why the rendering did not complete
    };

    void post(Event event);
    void joinWorker();
    void render(std::vector<media::video::RenderClip> clips, const std::string& target,
                media::video::PcmFormat format);
    std::string prepareTarget(const std::string& fileName) const;

    std::vector<media::video::RenderClip> clips_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    int pendingCompletions_ = 0;
    std::string lastError_;

    mutable std::mutex mutex_;
    std::condition_variable eventQueued_;
    std::deque<Event> events_;
    std::function<void()> notifier_;
};

}  // namespace varnel
