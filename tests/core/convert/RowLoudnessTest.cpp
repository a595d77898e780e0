// The loudness a run measures on each output reaches the output's row, from
// one row at a time and from rows converting side by side alike.

#include <gtest/gtest.h>

#include "ConvertFixture.h"
#include "convert/LoudnessChoice.h"
#include "convert/OutputFormats.h"
#include "settings/MemorySettingsStore.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

TEST(RowLoudness, EachMeasuredRowShowsItsOutputsLoudnessUntilItIsConvertedAgain) {
    TempDir sources;
    const fs::path loud = sources / "loud.wav";
    const fs::path quiet = sources / "quiet.wav";
    ffmpegTone(loud, 3.0, {"-c:a", "pcm_s16le"});
    ffmpegTone(quiet, 3.0, {"-af", "volume=-12dB", "-c:a", "pcm_s16le"});
    const double loudLufs = loudnessWithFfmpeg(loud).integrated;
    const double quietLufs = loudnessWithFfmpeg(quiet).integrated;
    ASSERT_GT(loudLufs - quietLufs, 10.0);

    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        ConvertFixture f("[Loudness]\nTags=1\n");
        f.jobs().addFiles({loud.string(), quiet.string()});
        f.converter().setJobs(jobs);
        f.convertTo(kFormatMp3);
        ASSERT_EQ(f.jobs().row(1).status, "Finish");
        ASSERT_TRUE(f.jobs().row(0).loudness.has_value());
        ASSERT_TRUE(f.jobs().row(1).loudness.has_value());
        EXPECT_NEAR(*f.jobs().row(0).loudness, loudLufs, 0.2);
        EXPECT_NEAR(*f.jobs().row(1).loudness, quietLufs, 0.2);

        // WAV outputs are not measured: the values of the outputs they
        // replace in the list go with them.
        f.convertTo(kFormatWav);
        ASSERT_EQ(f.jobs().row(1).status, "Finish");
        EXPECT_FALSE(f.jobs().row(0).loudness.has_value());
        EXPECT_FALSE(f.jobs().row(1).loudness.has_value());
    }
}

TEST(RowLoudness, NothingIsShownWithoutTags) {
    TempDir sources;
    ffmpegTone(sources / "a.wav", 1.0, {"-c:a", "pcm_s16le"});
    ConvertFixture f;
    f.jobs().addFiles({(sources / "a.wav").string()});
    f.convertTo(kFormatMp3);
    ASSERT_EQ(f.jobs().row(0).status, "Finish");
    EXPECT_FALSE(f.jobs().row(0).loudness.has_value());
}

// A hand-edited settings file never hands the run a choice its lists do not
// have or a level beyond its scale.
TEST(LoudnessChoice, StoredValuesOutsideTheirRangesAreNotUsedAsTheyStand) {
    struct Case {
        const char* text;
        GainTags tags;
        media::PeakKind peak;
        double target;
        double ceiling;
    };
    const Case cases[] = {
        {"Tags=2\nPeak=1\nTarget=-23\nCeiling=-15\n", GainTags::Album, media::PeakKind::Sample,
         -23.0, -1.5},
        {"Tags=7\nPeak=5\nTarget=30\nCeiling=40\n", GainTags::Off, media::PeakKind::True, -5.0,
         0.0},
        {"Tags=-1\nPeak=-1\nTarget=-99\nCeiling=-500\n", GainTags::Off, media::PeakKind::True,
         -40.0, -9.0},
        {"Tags=x\nTarget=x\nCeiling=x\n", GainTags::Off, media::PeakKind::True, -18.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const MemorySettingsStore store(std::string("[Loudness]\nNormalise=1\n") + c.text);
        const LoudnessChoice choice = readLoudnessChoice(store);
        EXPECT_EQ(choice.tags, c.tags);
        EXPECT_EQ(choice.peak, c.peak);
        ASSERT_TRUE(choice.normaliseLufs.has_value());
        EXPECT_DOUBLE_EQ(*choice.normaliseLufs, c.target);
        EXPECT_DOUBLE_EQ(choice.ceilingDb, c.ceiling);
    }
}
