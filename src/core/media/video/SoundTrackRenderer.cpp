/*
 * Renders clips into one WAV file. run measures the total length for progress, opens one
 * WavFileWriter, renders each clip in turn and commits only after all of them succeed. Each clip
 * is decoded from its beginning and converted to the output rate and channels. Its first start
 * seconds are skipped by counting source frames, and its length is capped at stop minus start in
 * output frames. Progress goes out in whole percents that only rise, held at 99 until the end.
 */
#include "media/video/SoundTrackRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "media/FormatConverter.h"
#include "media/video/ClipDecoder.h"
#include "media/video/MediaDuration.h"

namespace fs = std::filesystem;

namespace varnel::media::video {

SoundTrackRenderer::SoundTrackRenderer(std::vector<RenderClip> clips, fs::path target,
                                       PcmFormat format, const std::atomic<bool>& cancel,
                                       Progress progress)
    : clips_(std::move(clips)),
      target_(std::move(target)),
      format_(format),
      cancel_(cancel),
      progress_(std::move(progress)) {}

// The length the clips will have, for the progress; 0 when one is not known.
double SoundTrackRenderer::measureClips() const {
    double total = 0.0;
    for (const RenderClip& clip : clips_) {
        const double file = mediaDuration(clip.file);
        // With a stop, the clip ends there but not past the file; without one, it ends with the
        // file. For example, start 2 and stop 10 in a 6-second file count 4 seconds.
        double end = clip.stop > clip.start ? clip.stop : file;
        if (file > 0.0) {
            end = std::min(end, file);
        }
        if (end <= 0.0) {
            return 0.0;
        }
        total += std::max(0.0, end - clip.start);
    }
    return total;
}

void SoundTrackRenderer::reportProgress() {
    if (totalSeconds_ <= 0.0) {
        return;
    }
    // For example, 441000 frames at 44100 Hz are 10 s, which is 50 percent of a 20-second total.
    const double done = static_cast<double>(framesWritten_) / format_.sampleRate;
    // 100 is kept for the end, when the file is complete.
    const int percent = std::min(99, static_cast<int>(done / totalSeconds_ * 100.0));
    if (percent > lastPercent_) {
        lastPercent_ = percent;
        progress_(percent, totalSeconds_);
    }
}

void SoundTrackRenderer::run() {
    totalSeconds_ = measureClips();
    // After 0 has been reported directly, lastPercent_ 0 keeps it from being sent again.
    lastPercent_ = 0;
    progress_(0.0, totalSeconds_);
    WavFileWriter wav(target_, format_);
    for (const RenderClip& clip : clips_) {
        renderClip(clip, wav);
    }
    wav.commit();
    // 100 is reported only after commit has succeeded.
    progress_(100.0, totalSeconds_);
}

void SoundTrackRenderer::renderClip(const RenderClip& clip, WavFileWriter& wav) {
    ClipDecoder decoder(clip.file, cancel_);
    std::unique_ptr<FormatConverter> converter;
    std::int64_t skip = -1;  // source frames before the start, known at the first frame
    // For example, start 1.5 and stop 3.0 at 48000 Hz give 72000 output frames; without a stop the
    // limit is effectively unbounded.
    const std::int64_t limit =
        clip.stop > clip.start
            ? static_cast<std::int64_t>(std::llround((clip.stop - clip.start) * format_.sampleRate))
            : std::numeric_limits<std::int64_t>::max();
    std::int64_t written = 0;
    const auto put = [&](const std::vector<float>& samples) {
        // The last chunk is trimmed to the limit, so a clip never exceeds stop minus start.
        const std::int64_t frames = std::min<std::int64_t>(
            static_cast<std::int64_t>(samples.size()) / format_.channels, limit - written);
        wav.write(samples.data(), frames);
        written += frames;
        framesWritten_ += frames;
        reportProgress();
    };

    std::vector<float> decoded;
    while (written < limit && decoder.decode(decoded)) {
        std::int64_t frames = static_cast<std::int64_t>(decoded.size()) / decoder.channels();
        // A decode that yields no samples is skipped, and the converter is created only when real
        // audio arrives.
        if (frames == 0) {
            continue;
        }
        if (!converter) {
            converter = std::make_unique<FormatConverter>(decoder.sampleRate(), decoder.channels(),
                                                          format_.sampleRate, format_.channels);
            // skip is counted in source frames at the decoder's rate, because skipping happens
            // before conversion: start 2 at 22050 Hz skips 44100 frames.
            skip = std::llround(clip.start * decoder.sampleRate());
        }
        const float* samples = decoded.data();
        // The start is found by counting samples, which is exact where seeking is not.
        if (skip > 0) {
            const std::int64_t skipped = std::min(skip, frames);
            samples += skipped * decoder.channels();
            frames -= skipped;
            skip -= skipped;
        }
        if (frames > 0) {
            put(converter->convert(samples, frames));
        }
    }
    // The converter's held-back tail is flushed only while the limit is not reached; without a
    // converter the clip gave no audio.
    if (converter && written < limit) {
        put(converter->flush());
    }
}

}  // namespace varnel::media::video
