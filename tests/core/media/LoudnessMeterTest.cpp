#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/Error.h"
#include "media/LoudnessMeter.h"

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
