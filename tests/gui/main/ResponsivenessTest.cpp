// How long the window goes without handling its events while a batch runs.
// bench/gui-responsiveness prints the figure; the test fails well before a
// person would notice the window hang.
#include <QElapsedTimer>
#include <cstdio>

#include "MainWindowFixture.h"

namespace fs = std::filesystem;

namespace varnel::gui::test {
namespace {

using Responsiveness = MainWindowFixture;

TEST_F(Responsiveness, TimerKeepsTickingDuringAThreeFileBatch) {
    open();
    const double seconds = std::getenv("VARNEL_BENCH") != nullptr ? 60.0 : 8.0;
    addFiles({tone("one.wav", seconds), tone("two.wav", seconds), tone("three.wav", seconds)});
    main->session().converter().setOutputFolder((home / "out").string());
    main->scmb->setCurrentIndex(0);  // MP3: the slowest encoder per block

    EventLoopWatch watch;
    main->ConvertAll();
    const qint64 total = watch.stop();
    const qint64 longest = watch.longest;
    const int ticks = watch.ticks;

    for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) {
        EXPECT_TRUE(fs::exists(home / "out" / name)) << name;
    }
    std::printf(
        "gui-responsiveness: 3 files of %.0f s to MP3 in %lld ms, %d timer ticks, "
        "longest gap between ticks %lld ms (target < 100 ms)\n",
        seconds, static_cast<long long>(total), ticks, static_cast<long long>(longest));
    EXPECT_GT(ticks, 3);
    // The target is 100 ms; the margin is for a machine that runs other tests beside this one.
    EXPECT_LT(longest, 250) << "the window stopped answering during the batch";
}

}  // namespace
}  // namespace varnel::gui::test
