#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/Error.h"
#include "media/LoudnessMeter.h"
#include "media/PeakMeter.h"

#include <ebur128.h>

using namespace varnel::media;

TEST(LoudnessGains, TagTextsAndR128Steps) {
    struct Case {
        double integrated;
        const char* replayGain;  // to -18 LUFS
        int r128;                // to -23 LUFS, 1/256 dB
    };
    const Case cases[] = {
        {-10.98, "-7.02 dB", -3077},
        {-18.0, "0.00 dB", -1280},
        {-18.004, "0.00 dB", -1279},  // never "-0.00 dB"
        {-17.996, "0.00 dB", -1281},
        {-23.0, "5.00 dB", 0},
        {-31.555, "13.56 dB", 2190},
        {-200.0, "182.00 dB", 32767},  // the format's range holds the rest
        {120.0, "-138.00 dB", -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.integrated);
        EXPECT_EQ(replayGainText(gainToReference(c.integrated, kReplayGainReferenceLufs)),
                  c.replayGain);
        EXPECT_EQ(r128GainQ78(c.integrated), c.r128);
    }
    EXPECT_EQ(replayPeakText(0.98812345), "0.988123");
    EXPECT_EQ(replayPeakText(1.2), "1.200000");
    EXPECT_DOUBLE_EQ(peakDb(0.1), -20.0);
    EXPECT_TRUE(std::isinf(peakDb(0.0)));
}

// A full-scale square wave has a known loudness and peak, measured in pieces
// of any size; values that the meter cannot take name the file.
TEST(LoudnessMeter, MeasuresInPiecesAndRefusesImpossibleStreams) {
    const int rate = 48000;
    std::vector<float> square(static_cast<std::size_t>(rate) * 5 * 2);
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = ((i / 2) / 24) % 2 == 0 ? 0.5f : -0.5f;  // 1 kHz, both channels
    }
    LoudnessMeter whole("square", 2, rate, PeakKind::Sample);
    whole.add(square.data(), static_cast<std::int64_t>(square.size() / 2));
    LoudnessMeter pieces("square", 2, rate, PeakKind::Sample);
    for (std::size_t at = 0; at < square.size() / 2;) {
        const std::size_t frames = std::min<std::size_t>(997, square.size() / 2 - at);
        pieces.add(square.data() + at * 2, static_cast<std::int64_t>(frames));
        at += frames;
    }
    const Loudness a = whole.result();
    const Loudness b = pieces.result();
    ASSERT_TRUE(a.integrated && b.integrated);
    EXPECT_NEAR(*a.integrated, *b.integrated, 1e-9);
    EXPECT_DOUBLE_EQ(a.peak, 0.5);
    EXPECT_DOUBLE_EQ(b.peak, 0.5);
    // The album of one file is that file.
    const Loudness alone = LoudnessMeter::together({&whole});
    EXPECT_NEAR(*alone.integrated, *a.integrated, 1e-9);

    for (const auto& [channels, rateHz] : {std::pair{0, 44100}, {2, 0}, {1000, 44100}}) {
        try {
            LoudnessMeter("/music/odd.wav", channels, rateHz, PeakKind::True);
            ADD_FAILURE() << channels << " channels at " << rateHz << " Hz were taken";
        } catch (const varnel::MediaError& e) {
            EXPECT_NE(std::string(e.what()).find("/music/odd.wav"), std::string::npos) << e.what();
        }
    }
}

// Meters kept for an album: a fixed history agrees with the exact one to its
// 0.1 LU steps, a finished meter keeps its values (peaks too) alone and
// together with others, and takes no more audio.
TEST(LoudnessMeter, FinishedMetersOfFixedHistoryKeepTheirValues) {
    const int rate = 44100;
    const auto tone = [rate](float level, double seconds, int channels) {
        std::vector<float> samples(static_cast<std::size_t>(rate * seconds) * channels);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double t = static_cast<double>(i / channels) / rate;
            samples[i] = level * static_cast<float>(std::sin(2 * M_PI * 997 * t));
        }
        return samples;
    };
    const std::vector<float> loud = tone(0.5f, 6, 2);
    const std::vector<float> quiet = tone(0.1f, 4, 1);
    for (const PeakKind peak : {PeakKind::True, PeakKind::Sample}) {
        SCOPED_TRACE(peak == PeakKind::True ? "true peak" : "sample peak");
        LoudnessMeter exactLoud("loud", 2, rate, peak);
        LoudnessMeter exactQuiet("quiet", 1, rate, peak);
        LoudnessMeter fixedLoud("loud", 2, rate, peak, 0, BlockHistory::Fixed);
        LoudnessMeter fixedQuiet("quiet", 1, rate, peak, 0, BlockHistory::Fixed);
        exactLoud.add(loud.data(), static_cast<std::int64_t>(loud.size() / 2));
        fixedLoud.add(loud.data(), static_cast<std::int64_t>(loud.size() / 2));
        exactQuiet.add(quiet.data(), static_cast<std::int64_t>(quiet.size()));
        fixedQuiet.add(quiet.data(), static_cast<std::int64_t>(quiet.size()));
        const Loudness exact = LoudnessMeter::together({&exactLoud, &exactQuiet});
        const Loudness before = LoudnessMeter::together({&fixedLoud, &fixedQuiet});
        const Loudness loudAlone = fixedLoud.result();
        fixedLoud.finish();
        fixedQuiet.finish();
        const Loudness after = LoudnessMeter::together({&fixedLoud, &fixedQuiet});
        ASSERT_TRUE(exact.integrated && before.integrated && after.integrated);
        EXPECT_NEAR(*before.integrated, *exact.integrated, 0.05);
        EXPECT_DOUBLE_EQ(*after.integrated, *before.integrated);
        EXPECT_DOUBLE_EQ(after.peak, before.peak);
        EXPECT_NEAR(after.peak, exact.peak, 1e-9);
        EXPECT_GT(after.peak, 0.49);
        const Loudness loudAfter = fixedLoud.result();
        EXPECT_DOUBLE_EQ(*loudAfter.integrated, *loudAlone.integrated);
        EXPECT_DOUBLE_EQ(loudAfter.peak, loudAlone.peak);
        EXPECT_THROW(fixedLoud.add(loud.data(), 100), varnel::MediaError);
    }
}

namespace {

// Deterministic noise in [-amplitude, amplitude].
std::vector<float> noise(std::size_t samples, float amplitude, std::uint32_t seed) {
    std::vector<float> out(samples);
    for (float& s : out) {
        seed = seed * 1664525u + 1013904223u;
        s = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

// The peak libebur128 finds, over all channels.
double libraryPeak(const std::vector<float>& samples, int channels, int rate, PeakKind kind) {
    ebur128_state* st =
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                     kind == PeakKind::True ? EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_SAMPLE_PEAK);
    ebur128_add_frames_float(st, samples.data(),
                             samples.size() / static_cast<std::size_t>(channels));
    double peak = 0.0;
    for (int c = 0; c < channels; ++c) {
        double value = 0.0;
        if (kind == PeakKind::True) {
            ebur128_true_peak(st, static_cast<unsigned>(c), &value);
        } else {
            ebur128_sample_peak(st, static_cast<unsigned>(c), &value);
        }
        peak = std::max(peak, value);
    }
    ebur128_destroy(&st);
    return peak;
}

}  // namespace

// Our peaks against libebur128's, at each oversampling factor, on signals whose
// peaks lie between the samples, fed in blocks of odd sizes.
TEST(PeakMeter, AgreesWithTheLibrary) {
    struct Case {
        const char* name;
        int rate;
        int channels;
        std::vector<float> samples;
    };
    std::vector<float> quarterRate(44100 * 2);
    for (std::size_t i = 0; i < quarterRate.size(); ++i) {
        // fs/4 at 45 degrees: every sample is 0.707 of the crest between them.
        const double t = static_cast<double>(i / 2);
        quarterRate[i] = static_cast<float>(0.9 * std::sin(M_PI / 2 * t + M_PI / 4));
    }
    std::vector<float> burst = noise(48000, 0.3f, 5);
    for (std::size_t i = 20000; i < 20040; ++i) {
        burst[i] = (i % 2 == 0) ? 0.95f : -0.95f;  // at Nyquist: overshoots between samples
    }
    const Case cases[] = {
        {"quarter rate", 44100, 2, quarterRate},
        {"burst mono", 48000, 1, burst},
        {"noise 5.1", 44100, 6, noise(44100 * 6, 0.8f, 1)},
        {"noise 96k", 96000, 2, noise(96000, 0.7f, 2)},
        {"noise 192k", 192000, 2, noise(192000, 0.7f, 3)},
        {"noise 8k", 8000, 1, noise(8000, 0.7f, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PeakKind kind : {PeakKind::True, PeakKind::Sample}) {
            PeakMeter ours(c.channels, c.rate, kind);
            const std::size_t frames = c.samples.size() / static_cast<std::size_t>(c.channels);
            for (std::size_t at = 0; at < frames;) {
                const std::size_t n = std::min<std::size_t>(at % 2 ? 997 : 4099, frames - at);
                ours.add(c.samples.data() + at * static_cast<std::size_t>(c.channels),
                         static_cast<std::int64_t>(n));
                at += n;
            }
            const double theirs = libraryPeak(c.samples, c.channels, c.rate, kind);
            EXPECT_NEAR(ours.peak(), theirs, theirs * 1e-5) << (kind == PeakKind::True);
        }
    }
    // The crest between the samples is found (the abrupt start overshoots a little).
    PeakMeter crest(2, 44100, PeakKind::True);
    crest.add(quarterRate.data(), 44100);
    EXPECT_GT(crest.peak(), 0.89);
    EXPECT_LT(crest.peak(), 0.93);
}

namespace {

// 90 s of mono noise at 48 kHz whose level steps every 2.5 s, with the largest
// sample (0.99) at frame `click`.
std::vector<float> steppedNoise(std::size_t click) {
    const std::size_t rate = 48000;
    std::vector<float> samples = noise(rate * 90, 1.0f, 9);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] *=
            (i / (rate * 5 / 2)) % 3 == 0 ? 0.5f : ((i / (rate * 5 / 2)) % 3 == 1 ? 0.1f : 0.02f);
    }
    samples[click] = 0.99f;
    return samples;
}

void expectSameValues(const Loudness& parts, const Loudness& whole) {
    ASSERT_TRUE(parts.integrated && whole.integrated);
    EXPECT_NEAR(*parts.integrated, *whole.integrated, 0.05);
    EXPECT_NEAR(parts.range, whole.range, 0.1);
    EXPECT_NEAR(parts.peak, whole.peak, whole.peak * 1e-6);
}

}  // namespace

// A stream measured in parts has the values of the whole: its loudness within
// 0.05 LU, its peaks exactly, also where a join falls on a crest, which a part
// that started from silence would overshoot.
TEST(LoudnessMeter, PartsJoinedGiveTheWhole) {
    const int rate = 48000;
    std::vector<float> crests(static_cast<std::size_t>(rate) * 40);
    for (std::size_t i = 0; i < crests.size(); ++i) {
        crests[i] = static_cast<float>(0.9 * std::sin(2 * M_PI * 1000.0 * i / rate));
    }
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<std::size_t> joins;
    };
    const Case cases[] = {
        {"joins on crests", crests, {12 + 48 * 10000, 12 + 48 * 20000}},
        {"stepped noise", steppedNoise(1000), {1440000, 2880017}},
    };
    for (const Case& c : cases) {
        for (const PeakKind kind : {PeakKind::True, PeakKind::Sample}) {
            SCOPED_TRACE(std::string(c.name) + (kind == PeakKind::True ? " true" : " sample"));
            LoudnessMeter whole("whole", 1, rate, kind);
            whole.add(c.samples.data(), static_cast<std::int64_t>(c.samples.size()));
            std::vector<LoudnessMeter> parts;
            std::vector<std::size_t> starts = {0};
            starts.insert(starts.end(), c.joins.begin(), c.joins.end());
            starts.push_back(c.samples.size());
            for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
                LoudnessMeter& part = parts.emplace_back("part", 1, rate, kind);
                if (k > 0) {
                    part.precede(c.samples.data() + starts[k] - PeakMeter::kLeadFrames,
                                 PeakMeter::kLeadFrames);
                }
                part.add(c.samples.data() + starts[k],
                         static_cast<std::int64_t>(starts[k + 1] - starts[k]));
            }
            expectSameValues(LoudnessMeter::joined(std::move(parts)).result(), whole.result());
        }
    }
}

// measureFile in parts, each reading the file itself: no frame is lost or
// counted twice at a join (the largest sample sits just before or just at one).
TEST(LoudnessMeter, FileMeasuredInPartsGivesTheWhole) {
    varnel::test::TempDir home;
    const std::size_t join = 48000 * 30;  // 90 s in three parts
    for (const std::size_t click : {join - 1, join, 2 * join - 1, 2 * join}) {
        SCOPED_TRACE(click);
        std::string pcm;
        for (const float s : steppedNoise(click)) {
            const auto value = static_cast<std::int16_t>(std::lround(s * 32767.0f));
            pcm += static_cast<char>(value & 0xff);
            pcm += static_cast<char>((value >> 8) & 0xff);
        }
        const std::filesystem::path file = home / "stepped.wav";
        varnel::test::writePcmWav(file, 48000, 1, 16, pcm);
        double shown = 0.0;
        const Loudness parts = measureFile(
                                   file, PeakKind::Sample, [&](double share) { shown = share; }, 3)
                                   .result();
        EXPECT_GT(shown, 0.3);
        EXPECT_LE(shown, 1.0);
        const Loudness whole = measureFile(file, PeakKind::Sample).result();
        EXPECT_NEAR(whole.peak, 32440.0 / 32767.0, 1e-4);
        expectSameValues(parts, whole);
    }
}
