#include <gtest/gtest.h>

#include "convert/BatchProgress.h"

namespace varnel {
namespace {

using namespace std::chrono_literals;
using Clock = BatchProgress::Clock;

TEST(BatchProgress, RowTextSpeedAndTimeLeft) {
    const Clock::time_point t0{};
    BatchProgress progress;
    EXPECT_EQ(progress.summary(), "");
    // Three rows of 60, 120 and 20 seconds of sound.
    progress.start({60.0, 120.0, 20.0}, t0);
    EXPECT_EQ(progress.rowText(), "1 of 3");
    EXPECT_FALSE(progress.speed()) << "nothing can be said at the start";
    EXPECT_EQ(progress.summary(), "1 of 3");

    // First row done and half the second after 12 s: 120 s of sound, 10x.
    progress.update(1, 5000, t0 + 12s);
    EXPECT_EQ(progress.rowText(), "2 of 3");
    ASSERT_TRUE(progress.speed());
    EXPECT_DOUBLE_EQ(*progress.speed(), 10.0);
    ASSERT_TRUE(progress.remainingSeconds());
    EXPECT_DOUBLE_EQ(*progress.remainingSeconds(), 8.0);  // 80 s of sound left at 10x
    EXPECT_EQ(progress.summary(), "2 of 3 \u00b7 10.0\u00d7 \u00b7 00:08 left");

    progress.update(2, 10000, t0 + 20s);
    EXPECT_DOUBLE_EQ(*progress.remainingSeconds(), 0.0);
    progress.stop();
    EXPECT_EQ(progress.summary(), "");
}

TEST(BatchProgress, RowsAtOnceGiveTheWholeBatchsValue) {
    const Clock::time_point t0{};
    BatchProgress progress;
    progress.start({60.0, 120.0, 20.0}, t0);
    progress.setWholeBatch(true);
    // Half the batch after 10 s, whichever rows did it: 100 s of sound, 10x.
    progress.update(2, 5000, t0 + 10s);
    EXPECT_EQ(progress.rowText(), "3 of 3");
    ASSERT_TRUE(progress.speed());
    EXPECT_DOUBLE_EQ(*progress.speed(), 10.0);
    EXPECT_DOUBLE_EQ(*progress.remainingSeconds(), 10.0);
}

TEST(BatchProgress, OutOfRangeInputsAreClamped) {
    const Clock::time_point t0 = Clock::time_point{} + 100s;
    BatchProgress progress;
    progress.start({10.0, 10.0}, t0);
    progress.update(7, 20000, t0 + 2s);  // past the last row and past the full value
    EXPECT_EQ(progress.rowText(), "2 of 2");
    EXPECT_DOUBLE_EQ(*progress.speed(), 10.0);
    progress.update(0, 5000, t0 - 5s);  // a clock that went back counts as no time
    EXPECT_FALSE(progress.speed());
    // Rows of unknown length (a video the renderer could not measure) tell no speed.
    progress.start({0.0}, t0);
    progress.update(0, 9000, t0 + 10s);
    EXPECT_FALSE(progress.speed());
    EXPECT_EQ(progress.summary(), "1 of 1");
}

TEST(BatchProgress, PlayingSecondsAndRemainingText) {
    struct Case {
        const char* path;
        std::int32_t duration;
        double seconds;
    };
    for (const Case& c :
         {Case{"/a/song.MP3", 3723000, 3723.0}, Case{"/a/clip.avi", 60, 60.0},
          Case{"/a/tune.mp2", 5, 5.0}, Case{"/a/x.wav", 0, 0.0}, Case{"/a/x.ogg", -4, 0.0}}) {
        EXPECT_DOUBLE_EQ(rowPlayingSeconds(c.path, c.duration), c.seconds) << c.path;
    }
    struct Text {
        double seconds;
        const char* text;
    };
    for (const Text& t : {Text{0.0, "00:00"}, Text{59.6, "01:00"}, Text{3599.0, "59:59"},
                          Text{3723.0, "1:02:03"}, Text{-3.0, "00:00"}}) {
        EXPECT_EQ(remainingText(t.seconds), t.text) << t.seconds;
    }
}

TEST(BatchProgress, RowsAtOnceAreNamedTogether) {
    const Clock::time_point t0 = Clock::time_point{} + 100s;
    BatchProgress progress;
    progress.start({10.0, 10.0, 10.0, 10.0}, t0);
    progress.setWholeBatch(true);
    progress.update(2, 2500, t0 + 1s);
    struct Case {
        std::vector<int> running;
        const char* text;
    };
    const Case cases[] = {
        {{1, 2}, "rows 2 and 3 of 4"},
        {{0, 2}, "rows 1 and 3 of 4"},  // row 2 finished between them
        {{0, 2, 3}, "rows 1, 3 and 4 of 4"},
        {{1}, "2 of 4"},     // one row left running, not the latest to start
        {{}, "3 of 4"},      // none known: the latest to start
        {{0, 9}, "3 of 4"},  // rows the batch does not have
    };
    for (const Case& c : cases) {
        progress.setRunningRows(c.running);
        EXPECT_EQ(progress.rowText(), c.text) << c.running.size();
    }
    // A new batch forgets the rows of the last.
    progress.setRunningRows({0, 1});
    progress.start({10.0, 10.0}, t0);
    progress.setWholeBatch(true);
    EXPECT_EQ(progress.rowText(), "1 of 2");
}

}  // namespace
}  // namespace varnel
