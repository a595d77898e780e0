/*
 * Drives TVideoEdit renderings from the test thread. watch points its handlers at a Rendering
 * record. pumpUntilComplete alternates waitForEvents and deliverEvents until enough OnComplete
 * calls arrive. render chains clip setup, SaveAudio and the pump. The handlers hold references, so
 * the Rendering and the edit must outlive them; render clears them before its local record goes.
 */
#include "VideoEditSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace varnel::test {

void watch(TVideoEdit& edit, Rendering& seen) {
    // Each handler compares its own thread with this one and counts any mismatch in
    // foreignThreadEvents.
    const std::thread::id caller = std::this_thread::get_id();
    edit.OnProcessing = [&seen, caller](double curPos, double) {
        seen.progress.push_back(curPos);
        seen.foreignThreadEvents += std::this_thread::get_id() != caller;
    };
    edit.OnComplete = [&seen, &edit, caller] {
        ++seen.completes;
        // error keeps only the latest message; errors keeps every one in order.
        seen.error = edit.lastError();
        seen.errors.push_back(seen.error);
        seen.foreignThreadEvents += std::this_thread::get_id() != caller;
    };
}

void pumpUntilComplete(TVideoEdit& edit, const Rendering& seen, int count) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (seen.completes < count && std::chrono::steady_clock::now() < deadline) {
        edit.waitForEvents(100ms);
        edit.deliverEvents();
    }
    // With count reached, one more 200 ms pump lets a surplus OnComplete raise completes for the
    // caller to see.
    ASSERT_EQ(seen.completes, count) << "OnComplete did not come";
    edit.waitForEvents(200ms);
    edit.deliverEvents();
}

Rendering render(TVideoEdit& edit, const fs::path& source, const fs::path& wav, double start,
                 double stop, int channels, int rate, int bytes) {
    Rendering seen;
    watch(edit, seen);
    edit.ClearClips();
    edit.AddClip(source.string(), start, stop);
    edit.SaveAudio(wav.string(), static_cast<std::int16_t>(channels), rate,
                   static_cast<std::int16_t>(bytes));
    pumpUntilComplete(edit, seen);
    // The handlers point at this frame's record.
    edit.OnProcessing = nullptr;
    edit.OnComplete = nullptr;
    return seen;
}

std::vector<std::string> listFolder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted, because directory order is unspecified and callers compare with fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace varnel::test
