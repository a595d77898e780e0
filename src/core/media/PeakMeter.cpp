#include "media/PeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

// Processors with AVX2 run a copy of the loops below that takes eight lanes at
// once, twice the default's; the loader picks the copy.
#if defined(__x86_64__) && defined(__GNUC__)
#define WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_LOOPS
#endif

namespace varnel::media {
namespace {

constexpr int kFilterTaps = 49;
// Frames interpolated at once: the loops below run a fixed count, which lets
// the compiler vectorise them without run-time checks.
constexpr int kTile = 256;

int oversampling(int sampleRate) {
    if (sampleRate < 96000) {
        return 4;
    }
    return sampleRate < 192000 ? 2 : 1;
}

// sums[i] = sum over t of h[t] * x[i - t], for one phase of a tile.
WIDE_LOOPS void filterTile(const float* __restrict x, const float* __restrict h, int taps,
                           float* __restrict sums) {
    for (int i = 0; i < kTile; ++i) {
        sums[i] = h[0] * x[i];
    }
    for (int t = 1; t < taps; ++t) {
        const float c = h[t];
        const float* __restrict from = x - t;
        for (int i = 0; i < kTile; ++i) {
            sums[i] += c * from[i];
        }
    }
}

// Written so that a NaN never becomes a peak.
inline float larger(float a, float b) {
    return a < b ? b : a;
}

WIDE_LOOPS void foldTile(const float* __restrict sums, float* __restrict peaks) {
    for (int i = 0; i < kTile; ++i) {
        peaks[i] = larger(peaks[i], std::fabs(sums[i]));
    }
}

}  // namespace

PeakMeter::PeakMeter(int channels, int sampleRate, PeakKind kind)
    : channels_(channels), factor_(kind == PeakKind::True ? oversampling(sampleRate) : 1) {
    peaks_.assign(kTile, 0.0f);
    if (factor_ == 1) {
        return;
    }
    // A low-pass at the source's Nyquist frequency on the stream with factor_
    // - 1 zeros after each sample. Phase 0 meets the samples themselves and
    // is not computed: the sample peak stands for it.
    taps_ = (kFilterTaps - 1) / factor_;
    phases_.assign(static_cast<std::size_t>((factor_ - 1) * taps_), 0.0f);
    for (int j = 0; j < kFilterTaps; ++j) {
        const int phase = j % factor_;
        if (phase == 0) {
            continue;
        }
        const double m = j - (kFilterTaps - 1) / 2.0;
        const double x = m * std::numbers::pi / factor_;
        const double hann = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * j / (kFilterTaps - 1)));
        phases_[static_cast<std::size_t>((phase - 1) * taps_ + j / factor_)] =
            static_cast<float>(std::sin(x) / x * hann);
    }
    lines_.assign(static_cast<std::size_t>(channels),
                  std::vector<float>(static_cast<std::size_t>(taps_ - 1 + kTile), 0.0f));
    sums_.assign(kTile, 0.0f);
}

void PeakMeter::add(const float* interleaved, std::int64_t frames) {
    push(interleaved, frames, true);
}

void PeakMeter::precede(const float* interleaved, std::int64_t frames) {
    push(interleaved, frames, false);
}

void PeakMeter::push(const float* interleaved, std::int64_t frames, bool count) {
    const std::size_t channels = static_cast<std::size_t>(channels_);
    if (count) {
        // The samples themselves, in kTile lanes.
        const float* at = interleaved;
        std::size_t left = static_cast<std::size_t>(frames) * channels;
        for (; left >= kTile; left -= kTile, at += kTile) {
            foldTile(at, peaks_.data());
        }
        for (std::size_t i = 0; i < left; ++i) {
            peaks_[i] = larger(peaks_[i], std::fabs(at[i]));
        }
    }
    if (factor_ > 1) {
        const std::size_t history = static_cast<std::size_t>(taps_ - 1);
        while (frames > 0) {
            const int n = static_cast<int>(std::min<std::int64_t>(frames, kTile));
            for (std::size_t c = 0; c < channels; ++c) {
                float* line = lines_[c].data();
                for (int i = 0; i < n; ++i) {
                    line[history + static_cast<std::size_t>(i)] =
                        interleaved[static_cast<std::size_t>(i) * channels + c];
                }
                if (count) {
                    interpolate(static_cast<int>(c), n);
                }
                std::memmove(line, line + n, history * sizeof(float));
            }
            interleaved += static_cast<std::size_t>(n) * channels;
            frames -= n;
        }
    }
    if (count) {
        for (const float lane : peaks_) {
            peak_ = std::max(peak_, static_cast<double>(lane));
        }
    }
}

void PeakMeter::interpolate(int channel, int frames) {
    const float* x = lines_[static_cast<std::size_t>(channel)].data() + (taps_ - 1);
    for (int phase = 1; phase < factor_; ++phase) {
        filterTile(x, phases_.data() + (phase - 1) * taps_, taps_, sums_.data());
        if (frames == kTile) {
            foldTile(sums_.data(), peaks_.data());
        } else {
            // Past `frames` the tile holds older samples, not the stream.
            for (int i = 0; i < frames; ++i) {
                peaks_[static_cast<std::size_t>(i)] =
                    larger(peaks_[static_cast<std::size_t>(i)],
                           std::fabs(sums_[static_cast<std::size_t>(i)]));
            }
        }
    }
}

void PeakMeter::release() {
    phases_ = {};
    lines_ = {};
    sums_ = {};
    peaks_ = {};
    channels_ = 0;
}

}  // namespace varnel::media
