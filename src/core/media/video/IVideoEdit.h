#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace varnel {

// The video edit component: measures media files and renders the sound of a
// list of clips into a PCM WAV file. The rendering runs in the background; its
// events are queued and run on the caller's thread by deliverEvents(), which
// the caller's pump calls.
class IVideoEdit {
public:
    virtual ~IVideoEdit() = default;

    // Progress of a rendering: iCurPos runs from 0 to 100 per cent, iDuration
    // is the length of the clips in seconds (0 when it is not known).
    std::function<void(double iCurPos, double iDuration)> OnProcessing;
    // The rendering has ended, completed or not: once for every SaveAudio.
    std::function<void()> OnComplete;

    // Playing time of a media file in seconds; 0 when it cannot be measured.
    virtual double GetDuration(const std::string& fileName) = 0;
    // Adds the part of a file from start to stop seconds of its sound track;
    // a stop not after start means to the end. False for times that make no
    // clip (negative or not a number); the file is looked at when rendering.
    virtual bool AddClip(const std::string& fileName, double start, double stop) = 0;
    virtual void ClearClips() = 0;
    // Starts rendering the clips into a WAV file of the given channels, rate
    // and bytes per sample (1, 2, 3 or 4) and returns at once. The file is
    // replaced when the rendering completes; until then, and for good if the
    // rendering fails or is cancelled, no file of that name exists, so that a
    // stale one is never taken for this rendering. A rendering still running
    // is cancelled first. False when the rendering could not start; its
    // OnComplete comes all the same.
    virtual bool SaveAudio(const std::string& fileName, std::int16_t channels,
                           std::int32_t sampleRate, std::int16_t bytesPerSample) = 0;

    // Ends a running rendering soon; its OnComplete still comes.
    virtual void cancel() = 0;
    // Runs the queued event handlers on the calling thread, in order.
    virtual void deliverEvents() = 0;
    // Blocks until an event is queued or the time is up; true if one is queued.
    virtual bool waitForEvents(std::chrono::milliseconds timeout) = 0;
    // From SaveAudio until its OnComplete has been delivered.
    virtual bool isRendering() const = 0;
    // Why the rendering whose OnComplete was delivered last did not complete;
    // empty when it did.
    virtual std::string lastError() const = 0;
};

}  // namespace varnel
