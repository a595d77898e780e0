/*
 * Runs BatchConverter over one generated tone WAV, using the real reader, writer and fader, to
 * check how the conversion loop cuts the audio into blocks and hands fades to the transform. Loop
 * wires each BatchServices callback to its own members. RecordingTransform logs every Fade call.
 * The pump and progress hooks let a test act in the middle of a conversion, for example to stop
 * it. Each test sets fades or hooks, calls ConvertAll, and then compares the logged calls and the
 * output, which is decoded with ffmpeg, against sample counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "TestSupport.h"
#include "convert/BatchConverter.h"
#include "joblist/JobList.h"
#include "media/TAudioFile2.h"
#include "media/TAudioTransform2.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// The real fader, noting every block it is given.
struct RecordingTransform : IAudioTransform2 {
    // One logged Fade call: the block length in frames and the start and end levels. The defaulted
    // == lets tests compare whole call vectors.
    struct Call {
        std::int64_t frames;
        float start, end;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    TAudioTransform2 fader;
    // The call is logged before the real fader runs, so the output still shows genuine fading.
    void Fade(SampleBlock& data, float start, float end) override {
        calls.push_back({data.frames(), start, end});
        fader.Fade(data, start, end);
    }
};

// A batch over WAV outputs whose blocks, fades, pumps and tag copies the test sees.
struct Loop {
    TempDir dir;
    TAudioFile2 reader;
    TAudioFile2 writer;
    RecordingTransform transform;
    std::vector<std::int64_t> written;
    std::vector<std::string> tagged;
    std::function<void()> onPump;
    std::function<void(int)> onProgress;
    // The job list is given only the reader, and the tests use only addFiles and row().
    JobList jobs{JobListServices{&reader, nullptr, nullptr, nullptr, nullptr, nullptr}};
    BatchConverter converter{BatchServices{
        .jobs = &jobs,
        .reader = &reader,
        .writer = &writer,
        .transform = &transform,
        .videoFile = nullptr,
        .videoEdit = nullptr,
        .applyEncoderSettings = [this](int) { writer.SetWavFormat(44100, 2, 16); },
        .rmCodecPosition = nullptr,
        .copyTags = [this](int, int, const std::string& file,
                           const AudioFileinfo&) { tagged.push_back(file); },
        .pump =
            [this] {
                // The lambda forwards only when a test has set a hook, because calling an empty
                // std::function would throw bad_function_call.
                if (onPump) {
                    onPump();
                }
            },
        .showProgress =
            [this](int value) {
                if (onProgress) {
                    onProgress(value);
                }
            },
        .showStep = nullptr,
        .rowFinished = nullptr,
        .tempFolder = dir / "temp",
        .warn = nullptr,
        .rowStatus = nullptr,
        .makeLane = nullptr,
    }};

    // The tone is 44100 Hz stereo and is the only row. The output goes to out and its format is
    // always WAV.
    explicit Loop(double seconds) {
        const fs::path source = dir / "tone.wav";
        writeToneWav(source, 44100, 2, seconds);
        jobs.addFiles({source.string()});
        converter.setOutputFolder((dir / "out").string());
        converter.setFormatSource([] { return kFormatWav; });
    }

    // The output keeps the source's name, tone.wav, inside the out folder.
    std::vector<std::int16_t> output() { return decodeWithFfmpeg(dir / "out" / "tone.wav"); }
};

}  // namespace

TEST(PumpBlocks, FadeInTakesOneBlockOfItsLength) {
    Loop loop(10.0);
    // The fade-in is on and the fade-out is off. The one expected call covers 6 × 44100 = 264600
    // frames rising from 0 to 100, so the whole fade-in arrives as a single block.
    loop.converter.fades() = FadeSettings{true, false, 6, 17};
    loop.converter.ConvertAll();
    ASSERT_EQ(loop.transform.calls.size(), 1u);
    EXPECT_EQ(loop.transform.calls[0], (RecordingTransform::Call{6 * 44100, 0.0f, 100.0f}));
    const auto samples = loop.output();
    // 10 × 44100 × 2 = 882000 samples: fading does not change the length.
    ASSERT_EQ(samples.size(), 10u * 44100 * 2);
    // The fade starts at level 0, so the first sample is silent.
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(loop.jobs.row(0).status, "Finish");
}

TEST(PumpBlocks, FadeOutTakesTheWholeRestAndEndsInSilence) {
    Loop loop(10.0);
    // A 6 s fade-out on a 10 s source is one block of the last 264600 frames, falling from 100 to
    // 0, which leaves the first 4 s untouched.
    loop.converter.fades() = FadeSettings{false, true, 17, 6};
    loop.converter.ConvertAll();
    ASSERT_EQ(loop.transform.calls.size(), 1u);
    EXPECT_EQ(loop.transform.calls[0], (RecordingTransform::Call{6 * 44100, 100.0f, 0.0f}));
    const auto samples = loop.output();
    ASSERT_EQ(samples.size(), 10u * 44100 * 2);
    // Full level up to the fade, silence on the last frame.
    int before = 0;
    // This scans the 100 stereo frames just before the 4 s mark, interleaved indexes 352600 to
    // 352799, where the level should still be full.
    for (std::size_t i = (4 * 44100 - 100) * 2; i < 4 * 44100 * 2; ++i) {
        before = std::max(before, std::abs(int(samples[i])));
    }
    EXPECT_GT(before, 15000);
    // The last two samples are the two channels of the final frame.
    EXPECT_EQ(samples[samples.size() - 1], 0);
    EXPECT_EQ(samples[samples.size() - 2], 0);
}

TEST(PumpBlocks, ShortSourceGetsBothFadesInOneBlock) {
    Loop loop(3.0);
    // Both 6 s fades are longer than the 3 s source. The expected calls show each one clipped to
    // the whole 132300 frames, fade-in first.
    loop.converter.fades() = FadeSettings{true, true, 6, 6};
    loop.converter.ConvertAll();
    const std::vector<RecordingTransform::Call> expected = {{3 * 44100, 0.0f, 100.0f},
                                                            {3 * 44100, 100.0f, 0.0f}};
    EXPECT_EQ(loop.transform.calls, expected);
    EXPECT_EQ(loop.output().size(), 3u * 44100 * 2);
}

TEST(PumpBlocks, StopBeforeTheSecondBlockKeepsExactlyTheFirst) {
    Loop loop(5.0);
    // Progress is shown as each block is written: a Stop made then is handled
    // before the next block, whatever the pumps in between.
    loop.onProgress = [&](int value) {
        // A zero value is ignored, so the stop comes only after the first block has been written.
        if (value > 0) {
            loop.converter.StopConverting();
        }
    };
    loop.converter.ConvertAll();
    // Exactly one block survives, 44100 frames × 2 channels, and the status becomes Stopped rather
    // than Finish.
    EXPECT_EQ(loop.output().size(), 44100u * 2);
    EXPECT_EQ(loop.jobs.row(0).status, "Stopped");
    EXPECT_FALSE(loop.converter.converting());
}

TEST(PumpBlocks, EveryFrameArrivesForAnyLength) {
    // Lengths that are not a whole number of blocks.
    for (double seconds : {0.01, 1.0, 2.5}) {
        Loop loop(seconds);
        loop.converter.ConvertAll();
        // The frame count is rounded, for example 0.01 s → 441 frames and 2.5 s → 110250 frames,
        // then doubled for the two channels.
        EXPECT_EQ(loop.output().size(), static_cast<std::size_t>(std::llround(seconds * 44100)) * 2)
            << seconds;
    }
}
