/*
 * Checks the fade transform and the format converter on interleaved float samples. A fade scales
 * each frame by a level that runs linearly from a start percentage to an end percentage. The
 * converter maps mono and stereo while keeping the level, and resamples across several calls
 * without losing duration.
 */
#include <gtest/gtest.h>

#include "media/FormatConverter.h"
#include "media/TAudioTransform2.h"

using varnel::SampleBlock;

namespace {

// Builds an interleaved block of channels * frames samples, all equal to value.
SampleBlock constantBlock(int channels, int frames, float value) {
    return SampleBlock{channels, std::vector<float>(static_cast<size_t>(channels * frames), value)};
}

}  // namespace

TEST(Fade, RunsFromStartToEndLevelAcrossTheBlock) {
    struct Case {
        float start, end;
        float first, middle, last;
    };
    // Levels are in percent; over 101 frames, frame 50 lies halfway along the 100 steps, so a fade
    // from 0 to 100 gives gains 0, 0.5 and 1 at frames 0, 50 and 100.
    const Case cases[] = {
        {0.0f, 100.0f, 0.0f, 0.5f, 1.0f},
        {100.0f, 0.0f, 1.0f, 0.5f, 0.0f},
        {50.0f, 50.0f, 0.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SampleBlock block = constantBlock(2, 101, 0.8f);
        varnel::TAudioTransform2().Fade(block, c.start, c.end);
        ASSERT_EQ(block.frames(), 101);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_FLOAT_EQ(block.samples[0 + ch], 0.8f * c.first);
            // Interleaved index is frame * channels + channel, so frame 50 of a stereo block
            // starts at sample 100.
            EXPECT_FLOAT_EQ(block.samples[2 * 50 + ch], 0.8f * c.middle);
            EXPECT_FLOAT_EQ(block.samples[2 * 100 + ch], 0.8f * c.last);
        }
    }
}

TEST(Fade, KeepsTheSizeOfAnyBlock) {
    // Zero frames and an odd count above 4096 are included to check that the edges keep the block
    // size.
    for (int frames : {0, 1, 2, 4097}) {
        SampleBlock block = constantBlock(1, frames, 1.0f);
        varnel::TAudioTransform2().Fade(block, 0.0f, 100.0f);
        EXPECT_EQ(block.frames(), frames);
    }
    // A block of one frame takes the start level.
    SampleBlock one = constantBlock(2, 1, 1.0f);
    varnel::TAudioTransform2().Fade(one, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ(one.samples[0], 1.0f);
}

TEST(FormatConverter, MonoAndStereoKeepTheirLevel) {
    // Upmixing copies each mono sample into both stereo channels.
    varnel::media::FormatConverter up(44100, 1, 44100, 2);
    const float mono[] = {0.25f, -0.5f};
    const std::vector<float> stereo = up.convert(mono, 2);
    ASSERT_EQ(stereo.size(), 4u);
    EXPECT_FLOAT_EQ(stereo[0], 0.25f);
    EXPECT_FLOAT_EQ(stereo[1], 0.25f);
    EXPECT_FLOAT_EQ(stereo[3], -0.5f);

    // Downmixing takes the channel mean: (0.5 + 0.25) / 2 = 0.375.
    varnel::media::FormatConverter down(44100, 2, 44100, 1);
    const float pair[] = {0.5f, 0.25f};
    const std::vector<float> mean = down.convert(pair, 1);
    ASSERT_EQ(mean.size(), 1u);
    EXPECT_FLOAT_EQ(mean[0], 0.375f);
}

// Three calls of one second each, at 44100 Hz in and 8000 Hz out, should give about 24000 output
// frames within 2, so samples held back between calls must not be lost.
TEST(FormatConverter, ResamplingKeepsTheDuration) {
    varnel::media::FormatConverter converter(44100, 2, 8000, 1);
    std::vector<float> second(44100 * 2, 0.1f);
    std::size_t total = 0;
    for (int i = 0; i < 3; ++i) {
        total += converter.convert(second.data(), 44100).size();
    }
    // flush releases what the converter still holds after the last call.
    total += converter.flush().size();
    EXPECT_NEAR(static_cast<double>(total), 3 * 8000.0, 2.0);
}
