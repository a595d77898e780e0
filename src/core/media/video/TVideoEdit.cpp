/*
 * Renders the stored clip list into one audio file of a chosen PCM format on a worker thread, and
 * hands progress and the result back to the caller's thread. AddClip and ClearClips fill clips_,
 * and SaveAudio checks the target and format and then starts render() with a copy of that list.
 * The worker calls post(), which queues an Event under mutex_, wakes waitForEvents and calls the
 * notifier. deliverEvents later pops each event and runs OnProcessing or OnComplete.
 * pendingCompletions_ counts SaveAudio calls whose completion has not yet been delivered, and
 * isRendering reads it.
 */
#include "media/video/TVideoEdit.h"

#include <cmath>
#include <system_error>

#include "base/Error.h"
#include "media/video/MediaDuration.h"
#include "media/video/RenderingCancelled.h"

namespace fs = std::filesystem;

namespace varnel {

using media::video::PcmFormat;
using media::video::RenderClip;

TVideoEdit::TVideoEdit() = default;

TVideoEdit::~TVideoEdit() {
    // The worker posts into this object, so it has to end before any member is destroyed;
    // joinWorker asks it to stop and then waits for it.
    joinWorker();
}

double TVideoEdit::GetDuration(const std::string& fileName) {
    return media::video::mediaDuration(fileName);
}

bool TVideoEdit::AddClip(const std::string& fileName, double start, double stop) {
    // Only NaN is refused for stop, so an infinite stop, or one before start, is stored as given.
    if (!std::isfinite(start) || start < 0.0 || std::isnan(stop)) {
        return false;
    }
    clips_.push_back({fileName, start, stop});
    return true;
}

void TVideoEdit::ClearClips() {
    clips_.clear();
}

void TVideoEdit::cancel() {
    cancel_ = true;
}

void TVideoEdit::joinWorker() {
    if (worker_.joinable()) {
        // The renderer is given cancel_, so setting it first lets the join end early rather than
        // wait out a whole rendering.
        cancel_ = true;
        worker_.join();
    }
}

void TVideoEdit::post(Event event) {
    std::function<void()> notifier;
    {
        const std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        // The notifier is copied under the lock because setEventNotifier may replace it from
        // another thread. It is called after unlocking, so mutex_ is not held while it runs.
        notifier = notifier_;
    }
    // Wakes a caller blocked in waitForEvents.
    eventQueued_.notify_all();
    if (notifier) {
        notifier();
    }
}

// Removes what the target name holds, so that a file from an earlier
// rendering is never taken for this one. Returns why it cannot, or empty.
std::string TVideoEdit::prepareTarget(const std::string& fileName) const {
    const fs::path target = fileName;
    std::error_code ec;
    for (const RenderClip& clip : clips_) {
        // When the target does not exist yet, equivalent sets ec and returns false, so a new file
        // name passes this check.
        if (fs::equivalent(target, clip.file, ec)) {
            return describe("Cannot render into", target, "it is one of the clips' sources");
        }
    }
    // symlink_status does not follow a link, so a link at the target counts as a link even when it
    // points to a folder, and the link itself is what gets removed.
    const fs::file_status status = fs::symlink_status(target, ec);
    if (fs::is_directory(status)) {
        return describe("Cannot render into", target, "it is a folder");
    }
    if (fs::exists(status) && !fs::remove(target, ec)) {
        return describe("Cannot replace", target, ec.message());
    }
    return {};
}

bool TVideoEdit::SaveAudio(const std::string& fileName, std::int16_t channels,
                           std::int32_t sampleRate, std::int16_t bytesPerSample) {
    // One rendering at a time: a running one ends first and its OnComplete is queued.
    joinWorker();
    // joinWorker left cancel_ set, so it has to be cleared before the new worker sees it.
    cancel_ = false;
    // This is counted before any check so that every SaveAudio, whether it starts or is refused,
    // is matched by exactly one completion event. A refusal posts its completion further down.
    ++pendingCompletions_;

    const PcmFormat format{channels, sampleRate, bytesPerSample};
    std::string problem = prepareTarget(fileName);
    if (problem.empty() && !format.problem().empty()) {
        problem = describe("Cannot render into", fileName, "cannot write " + format.problem());
    }
    if (problem.empty() && clips_.empty()) {
        problem = describe("Cannot render into", fileName, "there is no clip to render");
    }
    if (problem.empty()) {
        try {
            // The thread gets its own copy of clips_, fileName and format, so AddClip or
            // ClearClips called during the rendering cannot touch what the worker reads.
            worker_ = std::thread(&TVideoEdit::render, this, clips_, fileName, format);
            return true;
        } catch (const std::system_error& e) {
            problem = describe("Cannot render into", fileName, e.what());
        }
    }
    // A refusal also goes through the queue, so the caller learns of it through OnComplete and
    // lastError, just as with a finished rendering.
    post({true, 0.0, 0.0, problem});
    return false;
}

// The worker thread: every way out of here queues exactly one completion.
void TVideoEdit::render(std::vector<RenderClip> clips, const std::string& target,
                        PcmFormat format) {
    std::string error;
    try {
        media::video::SoundTrackRenderer renderer(std::move(clips), target, format, cancel_,
                                                  [this](double percent, double total) {
                                                      // Runs on the worker thread; the handler sees this
                                                      // progress only after deliverEvents pops it.
                                                      post({false, percent, total, {}});
                                                  });
        renderer.run();
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = describe("Cannot render into", target, "unknown failure");
    }
    // error stays empty when run() returns normally, which tells the caller the rendering
    // succeeded.
    post({true, 0.0, 0.0, error});
}

void TVideoEdit::deliverEvents() {
    // One at a time, so that a handler that pumps again keeps the order.
    while (true) {
        Event event;
        {
            const std::lock_guard lock(mutex_);
            if (events_.empty()) {
                return;
            }
            // The event is moved out and the lock released before any handler runs, so a handler
            // may call SaveAudio or deliverEvents without deadlocking.
            event = std::move(events_.front());
            events_.pop_front();
        }
        if (!event.complete) {
            if (OnProcessing) {
                OnProcessing(event.curPos, event.duration);
            }
            continue;
        }
        // lastError_ is set before OnComplete so that the handler can read the outcome.
        // isRendering turns false only here, on the caller's thread.
        --pendingCompletions_;
        lastError_ = event.error;
        if (OnComplete) {
            OnComplete();
        }
    }
}

bool TVideoEdit::waitForEvents(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate also catches an event queued before the wait began, and it guards against
    // spurious wakeups. The result is false only when the timeout ends with the queue still empty.
    return eventQueued_.wait_for(lock, timeout, [this] { return !events_.empty(); });
}

bool TVideoEdit::isRendering() const {
    return pendingCompletions_ > 0;
}

std::string TVideoEdit::lastError() const {
    return lastError_;
}

void TVideoEdit::setEventNotifier(std::function<void()> notifier) {
    const std::lock_guard lock(mutex_);
    notifier_ = std::move(notifier);
}

}  // namespace varnel
