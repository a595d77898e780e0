#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/Error.h"
#include "media/SampleWorker.h"

using varnel::media::SampleWorker;

// Every frame reaches the function once and in order, on another thread,
// whatever the sizes of the blocks; finishing twice and adding after
// finishing both work.
TEST(SampleWorker, HandsOverEveryFrameInOrder) {
    const int channels = 3;
    std::vector<float> input(200001 * channels);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<float>(i);
    }
    std::vector<float> seen;
    std::atomic<bool> otherThread = false;
    const std::thread::id caller = std::this_thread::get_id();
    SampleWorker worker(channels, [&](const float* samples, std::int64_t frames) {
        ASSERT_GT(frames, 0);
        otherThread = std::this_thread::get_id() != caller;
        seen.insert(seen.end(), samples, samples + frames * channels);
    });
    std::size_t at = 0;
    for (const std::size_t frames : {1u, 7u, 65536u, 0u, 40000u, 3u}) {
        worker.add(input.data() + at * channels, static_cast<std::int64_t>(frames));
        at += frames;
    }
    worker.finish();
    worker.finish();
    EXPECT_EQ(seen, std::vector<float>(input.begin(), input.begin() + at * channels));
    EXPECT_TRUE(otherThread);
    worker.add(input.data() + at * channels,
               static_cast<std::int64_t>(input.size() / channels - at));
    worker.finish();
    EXPECT_EQ(seen, input);
}

// A function that fails stops the work: its error reaches the caller, at the
// latest from finish() and from every finish() after it, and the function is
// not called again.
TEST(SampleWorker, ReportsAFailureAndNeverCarriesOn) {
    std::atomic<int> calls = 0;
    SampleWorker worker(2, [&](const float*, std::int64_t) {
        if (++calls == 2) {
            throw varnel::MediaError("/music/a.wav", "the meter broke");
        }
    });
    const std::vector<float> block(2 * 50000, 0.25f);
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        try {
            worker.add(block.data(), 50000);
        } catch (const varnel::MediaError& e) {
            EXPECT_NE(std::string(e.what()).find("/music/a.wav"), std::string::npos);
            ++refused;
        }
    }
    // With its buffers all waiting, add() waits for the thread and so sees the failure.
    EXPECT_GT(refused, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_THROW(worker.finish(), varnel::MediaError);
    }
    EXPECT_EQ(calls, 2);
}

// A worker dropped with blocks still waiting stops without taking them all.
TEST(SampleWorker, StopsWhenDroppedMidway) {
    std::atomic<int> calls = 0;
    {
        SampleWorker worker(1, [&](const float*, std::int64_t) { ++calls; });
        const std::vector<float> block(1 << 20, 0.5f);
        worker.add(block.data(), static_cast<std::int64_t>(block.size()));
    }
    EXPECT_LE(calls, 32);
}
