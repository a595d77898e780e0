#include "media/LoudnessMeter.h"

#include <ebur128.h>
extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "base/Error.h"
#include "media/AudioDecoder.h"
#include "media/SampleWorker.h"

namespace varnel::media {

// One stretch of a stream: a meter joined from parts has several, in order.
struct MeterPart {
    ebur128_state* meter = nullptr;
    // Ours: the library's true peak costs more than all the rest of the measuring.
    PeakMeter peaks;
    MeterPart(int channels, int sampleRate, PeakKind kind) : peaks(channels, sampleRate, kind) {}
    MeterPart(const MeterPart&) = delete;
    MeterPart& operator=(const MeterPart&) = delete;
    ~MeterPart() {
        if (meter != nullptr) {
            ebur128_destroy(&meter);
        }
    }
};

struct LoudnessMeter::State {
    std::filesystem::path source;
    std::vector<std::unique_ptr<MeterPart>> parts;  // new frames go to the last
    bool finished = false;                          // by finish()
    // Measures off the caller's thread; declared last so that it stops first.
    SampleWorker worker;

    State(const std::filesystem::path& file, int channels)
        : source(file), worker(channels, [this](const float* interleaved, std::int64_t frames) {
              measure(interleaved, frames);
          }) {}

    void measure(const float* interleaved, std::int64_t frames) {
        MeterPart& part = *parts.back();
        if (ebur128_add_frames_float(part.meter, interleaved, static_cast<std::size_t>(frames)) !=
            EBUR128_SUCCESS) {
            throw MediaError(source, "the loudness meter ran out of memory");
        }
        part.peaks.add(interleaved, frames);
    }
};

namespace {

// The library's limits, checked here so that a hostile header gives a clear error.
constexpr int kMaxChannels = 64;
constexpr int kMaxSampleRate = 2822400;

std::optional<double> finiteLoudness(double lufs) {
    // Silence, or audio shorter than one gating block, has no loudness.
    if (!std::isfinite(lufs)) {
        return std::nullopt;
    }
    return lufs;
}

// Each channel's weight by where it plays, as BS.1770 gives it: nothing for
// the low-frequency channels, 1.41 for those behind and beside the listener.
void placeChannels(ebur128_state* meter, int channels, std::uint64_t mask) {
    if (mask == 0 || __builtin_popcountll(mask) != channels) {
        return;
    }
    constexpr std::uint64_t kLowFrequency = AV_CH_LOW_FREQUENCY | AV_CH_LOW_FREQUENCY_2;
    constexpr std::uint64_t kLeftSurround =
        AV_CH_BACK_LEFT | AV_CH_SIDE_LEFT | AV_CH_TOP_BACK_LEFT | AV_CH_SURROUND_DIRECT_LEFT;
    constexpr std::uint64_t kRightSurround =
        AV_CH_BACK_RIGHT | AV_CH_SIDE_RIGHT | AV_CH_TOP_BACK_RIGHT | AV_CH_SURROUND_DIRECT_RIGHT;
    constexpr std::uint64_t kBackCenter = AV_CH_BACK_CENTER | AV_CH_TOP_BACK_CENTER;
    unsigned index = 0;
    for (int bit = 0; bit < 64; ++bit) {
        const std::uint64_t channel = std::uint64_t{1} << bit;
        if ((mask & channel) == 0) {
            continue;
        }
        int place = EBUR128_CENTER;  // weight 1
        if (channel & kLowFrequency) {
            place = EBUR128_UNUSED;
        } else if (channel & (kLeftSurround | kBackCenter)) {
            place = EBUR128_LEFT_SURROUND;
        } else if (channel & kRightSurround) {
            place = EBUR128_RIGHT_SURROUND;
        } else if (channel == AV_CH_FRONT_LEFT) {
            place = EBUR128_LEFT;
        } else if (channel == AV_CH_FRONT_RIGHT) {
            place = EBUR128_RIGHT;
        }
        ebur128_set_channel(meter, index++, place);
    }
}

}  // namespace

LoudnessMeter::LoudnessMeter(const std::filesystem::path& source, int channels, int sampleRate,
                             PeakKind peak, std::uint64_t channelMask, BlockHistory history) {
    if (channels < 1 || channels > kMaxChannels || sampleRate < 16 || sampleRate > kMaxSampleRate) {
        throw MediaError(source, "cannot measure the loudness of " + std::to_string(channels) +
                                     " channels at " + std::to_string(sampleRate) + " Hz");
    }
    state_ = std::make_unique<State>(source, channels);
    auto part = std::make_unique<MeterPart>(channels, sampleRate, peak);
    part->meter =
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate),
                     EBUR128_MODE_I | EBUR128_MODE_LRA |
                         (history == BlockHistory::Fixed ? EBUR128_MODE_HISTOGRAM : 0));
    if (part->meter == nullptr) {
        throw MediaError(source, "the loudness meter could not be set up (out of memory?)");
    }
    placeChannels(part->meter, channels, channelMask);
    state_->parts.push_back(std::move(part));
}

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

void LoudnessMeter::add(const float* interleaved, std::int64_t frames) {
    if (state_->finished) {
        throw MediaError(state_->source,
                         "internal error: audio added to a finished loudness measurement");
    }
    state_->worker.add(interleaved, frames);
}

void LoudnessMeter::finish() {
    if (state_->finished) {
        return;
    }
    state_->worker.finish();
    state_->worker.release();
    for (const std::unique_ptr<MeterPart>& part : state_->parts) {
        part->peaks.release();
        // The block history survives a change of format; the filter buffers
        // are made anew for one channel at the lowest rate, a few bytes.
        if (ebur128_change_parameters(part->meter, 1, 16) == EBUR128_ERROR_NOMEM) {
            // The library leaves the state unusable.
            ebur128_destroy(&part->meter);
            part->meter = nullptr;
            throw MediaError(state_->source, "the loudness meter ran out of memory");
        }
    }
    state_->finished = true;
}

void LoudnessMeter::precede(const float* interleaved, std::int64_t frames) {
    state_->worker.finish();
    state_->parts.back()->peaks.precede(interleaved, frames);
}

LoudnessMeter LoudnessMeter::joined(std::vector<LoudnessMeter> parts) {
    if (parts.empty()) {
        throw std::invalid_argument("LoudnessMeter::joined: no parts");
    }
    LoudnessMeter whole = std::move(parts.front());
    whole.state_->worker.finish();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        State& later = *parts[i].state_;
        later.worker.finish();
        for (std::unique_ptr<MeterPart>& part : later.parts) {
            whole.state_->parts.push_back(std::move(part));
        }
        later.parts.clear();
    }
    return whole;
}

Loudness LoudnessMeter::result() const {
    return together({this});
}

Loudness LoudnessMeter::together(const std::vector<const LoudnessMeter*>& meters) {
    Loudness values;
    if (meters.empty()) {
        return values;
    }
    std::vector<ebur128_state*> states;
    for (const LoudnessMeter* meter : meters) {
        // Raises what went wrong while measuring rather than give a value
        // of the frames that were measured before.
        meter->state_->worker.finish();
        for (const std::unique_ptr<MeterPart>& part : meter->state_->parts) {
            if (part->meter == nullptr) {
                throw MediaError(meter->state_->source, "the loudness meter ran out of memory");
            }
            states.push_back(part->meter);
            const double peak = part->peaks.peak();
            if (std::isfinite(peak)) {
                values.peak = std::max(values.peak, peak);
            }
        }
    }
    double integrated = -std::numeric_limits<double>::infinity();
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &integrated) ==
        EBUR128_SUCCESS) {
        values.integrated = finiteLoudness(integrated);
    }
    double range = 0.0;
    if (ebur128_loudness_range_multiple(states.data(), states.size(), &range) == EBUR128_SUCCESS &&
        std::isfinite(range)) {
        values.range = range;
    }
    return values;
}

namespace {

constexpr std::int64_t kBlockFrames = 16384;
// A stretch shorter than this is not worth a thread: each join loses the
// gating blocks that straddle it.
constexpr std::int64_t kShortestPartMs = 30000;

// Reads from a decoder into a meter up to frame `end` (the end of the source
// when negative), counting what was read into `done`.
void measureStretch(AudioDecoder& decoder, LoudnessMeter& meter, std::int64_t from,
                    std::int64_t end, std::atomic<std::int64_t>& done,
                    const std::function<void()>& progress) {
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames * decoder.channels()));
    for (std::int64_t at = from; end < 0 || at < end;) {
        const std::int64_t want = end < 0 ? kBlockFrames : std::min(kBlockFrames, end - at);
        const std::int64_t frames = decoder.read(block.data(), want);
        if (frames == 0) {
            break;
        }
        meter.add(block.data(), frames);
        at += frames;
        done += frames;
        if (progress) {
            progress();
        }
    }
}

// The stretch of a file from frame `from` on, read by a decoder of its own
// that skips the frames before it and hands the last few of them to the meter
// as what precedes it.
LoudnessMeter measureLaterPart(const std::filesystem::path& file, PeakKind peak, int channels,
                               int sampleRate, std::int64_t from, std::int64_t end,
                               std::atomic<std::int64_t>& done) {
    std::unique_ptr<AudioDecoder> decoder = openAudioDecoder(file);
    if (decoder->channels() != channels || decoder->sampleRate() != sampleRate) {
        throw MediaError(file, "the file changed while its loudness was measured");
    }
    LoudnessMeter meter(file, decoder->channels(), decoder->sampleRate(), peak,
                        decoder->channelMask());
    const std::int64_t lead = std::min(from, PeakMeter::kLeadFrames);
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames * decoder->channels()));
    for (std::int64_t at = 0; at < from;) {
        const std::int64_t skip = from - lead - at;
        const std::int64_t want = skip > 0 ? std::min(kBlockFrames, skip) : from - at;
        const std::int64_t frames = decoder->read(block.data(), want);
        if (frames == 0) {
            return meter;  // shorter than it said: the parts before had it all
        }
        if (skip <= 0) {
            meter.precede(block.data(), frames);
        }
        at += frames;
    }
    measureStretch(*decoder, meter, from, end, done, {});
    return meter;
}

}  // namespace

LoudnessMeter measureFile(const std::filesystem::path& file, PeakKind peak,
                          const std::function<void(double)>& progress, int parts) {
    std::unique_ptr<AudioDecoder> decoder = openAudioDecoder(file);
    // Some sources are scanned for it: only asked for when needed.
    const std::int64_t durationMs = parts > 1 || progress ? decoder->durationMs() : 0;
    if (durationMs <= 0) {
        parts = 1;
    } else {
        parts = static_cast<int>(
            std::clamp<std::int64_t>(durationMs / kShortestPartMs, 1, std::max(parts, 1)));
    }
    // A header may claim any duration: kept within what the arithmetic holds.
    // Parts that start past the real end only read the file in vain.
    const auto expected = static_cast<std::int64_t>(std::min(
        static_cast<double>(std::max<std::int64_t>(durationMs, 0)) * decoder->sampleRate() / 1000.0,
        1e15));
    std::atomic<std::int64_t> done = 0;
    // Where each part starts; the last one goes on to the end whatever the
    // duration said.
    std::vector<std::int64_t> starts;
    for (int k = 0; k < parts; ++k) {
        starts.push_back(expected / parts * k);
    }
    starts.push_back(-1);

    std::vector<std::future<LoudnessMeter>> later;
    try {
        for (int k = 1; k < parts; ++k) {
            later.push_back(std::async(std::launch::async, measureLaterPart, std::cref(file), peak,
                                       decoder->channels(), decoder->sampleRate(), starts[k],
                                       starts[k + 1], std::ref(done)));
        }
    } catch (const std::system_error& e) {
        throw MediaError(file, std::string("cannot start measuring its parts: ") + e.what());
    }
    std::vector<LoudnessMeter> measured;
    measured.emplace_back(file, decoder->channels(), decoder->sampleRate(), peak,
                          decoder->channelMask());
    std::function<void()> report;
    if (progress && durationMs > 0) {
        report = [&] {
            const double seconds = static_cast<double>(done) / decoder->sampleRate();
            progress(std::min(1.0, seconds * 1000.0 / static_cast<double>(durationMs)));
        };
    }
    measureStretch(*decoder, measured.front(), 0, starts[1], done, report);
    for (std::future<LoudnessMeter>& part : later) {
        measured.push_back(part.get());
    }
    return LoudnessMeter::joined(std::move(measured));
}

double gainToReference(double integratedLufs, double referenceLufs) {
    return referenceLufs - integratedLufs;
}

std::string replayGainText(double gainDb) {
    char text[32];
    // Never "-0.00 dB".
    const double rounded = std::round(gainDb * 100.0) / 100.0;
    std::snprintf(text, sizeof text, "%.2f dB", rounded == 0.0 ? 0.0 : rounded);
    return text;
}

std::string replayPeakText(double linearPeak) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", linearPeak);
    return text;
}

int r128GainQ78(double integratedLufs) {
    const double steps = std::round(gainToReference(integratedLufs, kR128ReferenceLufs) * 256.0);
    return static_cast<int>(std::clamp(steps, -32768.0, 32767.0));
}

double peakDb(double linearPeak) {
    if (linearPeak <= 0.0) {
        return -std::numeric_limits<double>::infinity();
    }
    return 20.0 * std::log10(linearPeak);
}

}  // namespace varnel::media
