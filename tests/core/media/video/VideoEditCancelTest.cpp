#include <gtest/gtest.h>

#include <chrono>

#include "TestSupport.h"
#include "VideoEditSupport.h"

using namespace varnel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A source long enough that rendering it takes seconds: an hour at 8 kHz.
class VideoEditCancel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = std::make_unique<test::TempDir>();
        test::writeToneWav(longSource(), 8000, 1, 3600.0);
    }
    static void TearDownTestSuite() { media_.reset(); }
    static fs::path longSource() { return *media_ / "long.wav"; }

    // Starts the program's rendering of the long source into `wav`.
    void start(const fs::path& wav) {
        test::watch(edit_, seen_);
        edit_.ClearClips();
        edit_.AddClip(longSource().string(), 0.0, 0.0);
        ASSERT_TRUE(edit_.SaveAudio(wav.string(), 2, 44100, 2));
    }

    // Pumps until the rendering has made some progress.
    void pumpUntilUnderWay() {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while ((seen_.progress.empty() || seen_.progress.back() < 1.0) && seen_.completes == 0 &&
               Clock::now() < deadline) {
            edit_.waitForEvents(std::chrono::milliseconds(100));
            edit_.deliverEvents();
        }
        ASSERT_FALSE(seen_.progress.empty());
        ASSERT_EQ(seen_.completes, 0) << "the rendering ended before it could be cancelled";
    }

    test::TempDir dir_;
    TVideoEdit edit_;
    test::Rendering seen_;

private:
    static std::unique_ptr<test::TempDir> media_;
};

std::unique_ptr<test::TempDir> VideoEditCancel::media_;

}  // namespace

// Stop: the rendering ends about where it was, with its one OnComplete, and
// no WAV file, whole or partial, is left.
TEST_F(VideoEditCancel, CancelEndsTheRenderingWhereItIs) {
    const fs::path wav = dir_ / "out.wav";
    start(wav);
    pumpUntilUnderWay();
    edit_.cancel();
    test::pumpUntilComplete(edit_, seen_);
    EXPECT_NE(seen_.error.find("cancelled"), std::string::npos) << seen_.error;
    EXPECT_LT(seen_.progress.back(), 50.0);
    EXPECT_FALSE(edit_.isRendering());
    EXPECT_TRUE(test::listFolder(dir_.path()).empty());
}

TEST_F(VideoEditCancel, CancelBeforeTheFirstEvent) {
    start(dir_ / "out.wav");
    edit_.cancel();
    test::pumpUntilComplete(edit_, seen_);
    EXPECT_NE(seen_.error, "");
    EXPECT_TRUE(test::listFolder(dir_.path()).empty());

    // The next rendering is not cancelled by the old request.
    test::writeToneWav(dir_ / "short.wav", 44100, 2, 0.5);
    const test::Rendering next = test::render(edit_, dir_ / "short.wav", dir_ / "next.wav");
    EXPECT_EQ(next.error, "");
    EXPECT_TRUE(fs::exists(dir_ / "next.wav"));
}

// A second SaveAudio ends the first one, and each has its own OnComplete, in order.
TEST_F(VideoEditCancel, SaveAudioWhileRenderingEndsTheFirst) {
    start(dir_ / "first.wav");
    pumpUntilUnderWay();
    test::writeToneWav(dir_ / "short.wav", 44100, 2, 0.5);
    edit_.ClearClips();
    edit_.AddClip((dir_ / "short.wav").string(), 0.0, 0.0);
    ASSERT_TRUE(edit_.SaveAudio((dir_ / "second.wav").string(), 2, 44100, 2));
    test::pumpUntilComplete(edit_, seen_, 2);
    ASSERT_EQ(seen_.errors.size(), 2u);
    EXPECT_NE(seen_.errors[0].find("cancelled"), std::string::npos) << seen_.errors[0];
    EXPECT_EQ(seen_.errors[1], "");
    EXPECT_EQ(test::listFolder(dir_.path()), (std::vector<std::string>{"second.wav", "short.wav"}));
}

TEST_F(VideoEditCancel, DestroyingTheComponentStopsItsRendering) {
    const fs::path wav = dir_ / "out.wav";
    Clock::time_point destroying;
    {
        TVideoEdit edit;
        test::Rendering seen;
        test::watch(edit, seen);
        edit.AddClip(longSource().string(), 0.0, 0.0);
        ASSERT_TRUE(edit.SaveAudio(wav.string(), 2, 44100, 2));
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while ((seen.progress.empty() || seen.progress.back() < 1.0) && Clock::now() < deadline) {
            edit.waitForEvents(std::chrono::milliseconds(100));
            edit.deliverEvents();
        }
        // Under way, and far from done: an hour of sound takes many seconds.
        ASSERT_FALSE(seen.progress.empty());
        ASSERT_LT(seen.progress.back(), 50.0);
        ASSERT_EQ(seen.completes, 0);
        destroying = Clock::now();
    }
    // The destructor cancelled the rendering rather than waiting for its end.
    EXPECT_LT(Clock::now() - destroying, std::chrono::seconds(2));
    EXPECT_TRUE(test::listFolder(dir_.path()).empty());
}
