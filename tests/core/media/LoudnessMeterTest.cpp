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
