#include "media/LoudnessMeter.h"

#include <ebur128.h>
extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/Error.h"
#include "media/AudioDecoder.h"

namespace varnel::media {

struct LoudnessMeter::State {
    ebur128_state* meter = nullptr;
    // Ours: the library's true peak costs more than all the rest of the measuring.
    PeakMeter peaks;
    State(int channels, int sampleRate, PeakKind kind) : peaks(channels, sampleRate, kind) {}
    ~State() {
        if (meter != nullptr) {
            ebur128_destroy(&meter);
        }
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
                             PeakKind peak, std::uint64_t channelMask)
    : source_(source) {
    if (channels < 1 || channels > kMaxChannels || sampleRate < 16 || sampleRate > kMaxSampleRate) {
        throw MediaError(source, "cannot measure the loudness of " + std::to_string(channels) +
                                     " channels at " + std::to_string(sampleRate) + " Hz");
    }
    state_ = std::make_unique<State>(channels, sampleRate, peak);
    const int mode = EBUR128_MODE_I | EBUR128_MODE_LRA;
    state_->meter =
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate), mode);
    if (state_->meter == nullptr) {
        throw MediaError(source, "the loudness meter could not be set up (out of memory?)");
    }
    placeChannels(state_->meter, channels, channelMask);
}

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

void LoudnessMeter::add(const float* interleaved, std::int64_t frames) {
    if (frames <= 0) {
        return;
    }
    if (ebur128_add_frames_float(state_->meter, interleaved, static_cast<std::size_t>(frames)) !=
        EBUR128_SUCCESS) {
        throw MediaError(source_, "the loudness meter ran out of memory");
    }
    state_->peaks.add(interleaved, frames);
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
    states.reserve(meters.size());
    for (const LoudnessMeter* meter : meters) {
        states.push_back(meter->state_->meter);
        const double peak = meter->state_->peaks.peak();
        if (std::isfinite(peak)) {
            values.peak = std::max(values.peak, peak);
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

LoudnessMeter measureFile(const std::filesystem::path& file, PeakKind peak,
                          const std::function<void(double)>& progress) {
    std::unique_ptr<AudioDecoder> decoder = openAudioDecoder(file);
    LoudnessMeter meter(file, decoder->channels(), decoder->sampleRate(), peak,
                        decoder->channelMask());
    constexpr std::int64_t kBlockFrames = 16384;
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames * decoder->channels()));
    const std::int64_t durationMs = progress ? decoder->durationMs() : 0;
    std::int64_t done = 0;
    while (const std::int64_t frames = decoder->read(block.data(), kBlockFrames)) {
        meter.add(block.data(), frames);
        done += frames;
        if (progress && durationMs > 0) {
            const double seconds = static_cast<double>(done) / decoder->sampleRate();
            progress(std::min(1.0, seconds * 1000.0 / static_cast<double>(durationMs)));
        }
    }
    return meter;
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

std::vector<std::pair<std::string, std::string>> replayGainTrackTags(const Loudness& values) {
    if (!values.integrated) {
        return {};
    }
    return {
        {"REPLAYGAIN_TRACK_GAIN",
         replayGainText(gainToReference(*values.integrated, kReplayGainReferenceLufs))},
        {"REPLAYGAIN_TRACK_PEAK", replayPeakText(values.peak)},
    };
}

double peakDb(double linearPeak) {
    if (linearPeak <= 0.0) {
        return -std::numeric_limits<double>::infinity();
    }
    return 20.0 * std::log10(linearPeak);
}

}  // namespace varnel::media
