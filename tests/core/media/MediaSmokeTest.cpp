/*
 * Checks that nine samples in two channels count as four whole frames, and that a default block is
 * empty.
 */
#include <gtest/gtest.h>

#include "base/SampleBlock.h"

TEST(SampleBlock, CountsWholeFrames) {
    varnel::SampleBlock block{2, std::vector<float>(9, 0.0f)};
    EXPECT_EQ(block.frames(), 4);
    EXPECT_EQ(block.upperBound(), 8);
    EXPECT_TRUE(varnel::SampleBlock{}.empty());
}
