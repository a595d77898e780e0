/*
 * Checks TVideoEdit against six three-second media files that ffmpeg generates once per suite:
 * duration probing, rendering sound tracks to WAV, clip cutting and joining, sample widths,
 * lossless round trips, failure handling and event delivery. Each TEST_F gets a fresh temporary
 * folder and a fresh TVideoEdit, while the generated sources stay shared through media().
 * Renderings go through the test::render, test::watch and test::pumpUntilComplete helpers, which
 * gather progress values, completion counts and errors into a test::Rendering. The output is then
 * checked with ffprobe, ffmpeg decoding and the program's own TAudioFile2 reader.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "TestSupport.h"
#include "VideoEditSupport.h"
#include "base/Error.h"
#include "media/TAudioFile2.h"

using namespace varnel;
namespace fs = std::filesystem;

namespace {

// One generated source: the name is both the file name in the suite folder and, through its
// extension, the container ffmpeg picks unless args holds "-f".
struct Source {
    const char* name;
    std::vector<std::string> args;  // ffmpeg output options
    bool video = true;
};

// Three seconds of a test picture and, but for the last, a 440 Hz tone.
const std::vector<Source>& sources() {
    // Built once on first use and shared by every test in the same order; ra144.rm is mono at 8000
    // Hz while the others keep two channels, and silent.avi has no sound track at all.
    static const std::vector<Source> all = {
        {"mp3.avi", {"-ac", "2", "-c:v", "mpeg4", "-c:a", "libmp3lame"}},
        {"wma.wmv", {"-ac", "2", "-c:v", "wmv2", "-c:a", "wmav2"}},
        {"mp2.mpg", {"-ac", "2", "-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}},
        {"ra144.rm", {"-ac", "1", "-ar", "8000", "-c:v", "rv10", "-c:a", "real_144"}},
        {"ac3.rm", {"-ac", "2", "-c:v", "rv10", "-c:a", "ac3"}},
        {"silent.avi", {"-an", "-c:v", "mpeg4"}},
    };
    return all;
}

class VideoEdit : public ::testing::Test {
protected:
    // Runs once before the suite's first test and makes every source from two lavfi inputs: a
    // 176x144, 25 fps test picture and a 440 Hz sine at 44100 Hz, each three seconds long; the
    // first ASSERT failure returns from this function, so later sources are not made.
    static void SetUpTestSuite() {
        media_ = std::make_unique<test::TempDir>();
        for (const Source& source : sources()) {
            std::vector<std::string> argv = {"ffmpeg",
                                             "-nostdin",
                                             "-v",
                                             "error",
                                             "-y",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "testsrc=size=176x144:rate=25:duration=3",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=frequency=440:sample_rate=44100:duration=3"};
            // The per-source options go after both -i inputs so that ffmpeg applies them to the
            // output, and they must precede the output path appended next.
            argv.insert(argv.end(), source.args.begin(), source.args.end());
            argv.push_back((*media_ / source.name).string());
            const test::CommandResult made = test::run(argv);
            ASSERT_EQ(made.exitCode, 0) << source.name << ": " << made.err;
        }
    }
    // Destroys the shared folder after the suite's last test; media() must not be called outside
    // this window, because media_ is null then.
    static void TearDownTestSuite() { media_.reset(); }

    static fs::path media(const std::string& name) { return *media_ / name; }

    // Test fixtures are constructed per test, so no rendering state or output file carries over
    // from one test to the next.
    test::TempDir dir_;
    TVideoEdit edit_;

private:
    static std::unique_ptr<test::TempDir> media_;
};

std::unique_ptr<test::TempDir> VideoEdit::media_;

// Root mean square of 16-bit samples as a fraction of full scale: a constant 16384 gives
// sqrt(16384²)/32768 = 0.5, and an empty vector gives 0 instead of a division by zero; the tests
// compare ratios of two such levels, not absolute values.
double rmsOf(const std::vector<std::int16_t>& pcm) {
    double sum = 0;
    for (std::int16_t s : pcm) {
        sum += double(s) * s;
    }
    return pcm.empty() ? 0.0 : std::sqrt(sum / double(pcm.size())) / 32768;
}

}  // namespace

// Every source, including the one without sound, must measure 3 s within 0.1; a missing path, a
// file of junk bytes and a folder must all give 0.0 rather than throw.
TEST_F(VideoEdit, MeasuresEveryContainerAndNothingElse) {
    for (const Source& source : sources()) {
        EXPECT_NEAR(edit_.GetDuration(media(source.name).string()), 3.0, 0.1) << source.name;
    }
    // 4096 copies of one byte under an .avi name, so the extension alone cannot make it pass as
    // media.
    test::writeFile(dir_ / "noise.avi", std::string(4096, '\x5a'));
    fs::create_directory(dir_ / "folder.avi");
    for (const char* name : {"missing.avi", "noise.avi", "folder.avi"}) {
        EXPECT_EQ(edit_.GetDuration((dir_ / name).string()), 0.0) << name;
    }
}

// The program's call: the whole sound track, two channels, 44100 Hz, 16 bits.
TEST_F(VideoEdit, RendersEverySoundTrackToTheWavTheProgramAsks) {
    for (const Source& source : sources()) {
        // silent.avi has no sound track to render; FailuresCompleteOnceAndLeaveNoWav checks its
        // error.
        if (std::string(source.name) == "silent.avi") {
            continue;
        }
        SCOPED_TRACE(source.name);
        const fs::path wav = dir_ / (std::string(source.name) + ".wav");
        // The default format here is the program's own call: two channels, 44100 Hz, 2 bytes per
        // sample.
        const test::Rendering seen = test::render(edit_, media(source.name), wav, 0.0, 3.0);

        // Exactly one completion with an empty error, no handler run on a thread other than the
        // caller's, and progress that rises from 0 to 100 without ever going back.
        EXPECT_EQ(seen.completes, 1);
        EXPECT_EQ(seen.error, "");
        EXPECT_EQ(seen.foreignThreadEvents, 0);
        ASSERT_FALSE(seen.progress.empty());
        EXPECT_EQ(seen.progress.front(), 0.0);
        EXPECT_EQ(seen.progress.back(), 100.0);
        EXPECT_TRUE(std::is_sorted(seen.progress.begin(), seen.progress.end()));
        EXPECT_FALSE(edit_.isRendering());

        auto info = test::probe(wav);
        EXPECT_EQ(info["codec_name"], "pcm_s16le");
        EXPECT_EQ(info["sample_rate"], "44100");
        EXPECT_EQ(info["channels"], "2");
        EXPECT_NEAR(std::stod(info["duration"]), 3.0, 0.1);
        // The level is the one ffmpeg decodes from the source.
        const double level = rmsOf(test::decodeWithFfmpeg(media(source.name)));
        // The WAV must keep the level within 10% of what ffmpeg decodes from the same source, so a
        // wrong gain or a wrong channel mix shows up here.
        EXPECT_NEAR(rmsOf(test::decodeWithFfmpeg(wav)) / level, 1.0, 0.1);

        // The program's audio reader takes the WAV as it is.
        TAudioFile2 reader;
        reader.Open(wav.string(), 0, 1);
        EXPECT_EQ(reader.SampleRate(), 44100);
        EXPECT_EQ(reader.Channels(), 2);
        // Length is counted in frames, so dividing by 44100 gives seconds, which must agree with
        // ffprobe's duration to within a millisecond.
        EXPECT_NEAR(double(reader.Length()) / 44100, std::stod(info["duration"]), 0.001);
    }
    // Nothing but the WAV files is left in the folder.
    for (const std::string& name : test::listFolder(dir_.path())) {
        EXPECT_EQ(fs::path(name).extension(), ".wav") << name;
    }
}

// Start and stop are counted in samples: a PCM source comes back exactly.
TEST_F(VideoEdit, ClipsCutExactlyAndFollowOneAnother) {
    const fs::path tone = dir_ / "tone.wav";
    // Four seconds of stereo at 44100 Hz, so that exact sample comparison is possible without any
    // codec in between.
    test::writeToneWav(tone, 44100, 2, 4.0);
    const std::vector<std::int16_t> source = test::decodeWithFfmpeg(tone);
    // Cuts interleaved stereo samples: 1.25 s is frame 55125, which is sample index 110250 in the
    // vector.
    const auto slice = [&](double from, double to) {
        return std::vector<std::int16_t>(source.begin() + std::lround(from * 44100) * 2,
                                         source.begin() + std::lround(to * 44100) * 2);
    };

    struct Case {
        double start;
        double stop;
        double expectedEnd;  // stop not after start, or beyond the end: to the end
    };
    // The cases cover a plain start, a clip inside the file, a stop before the start (0.5 to 0.0
    // runs to 4.0), a stop past the end (3.0 to 9.0 is cut at 4.0) and both at zero, which gives
    // the whole file.
    for (const Case c : {Case{0.0, 3.0, 3.0}, Case{1.25, 2.5, 2.5}, Case{0.5, 0.0, 4.0},
                         Case{3.0, 9.0, 4.0}, Case{0.0, 0.0, 4.0}}) {
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.stop));
        const fs::path wav = dir_ / "clip.wav";
        const test::Rendering seen = test::render(edit_, tone, wav, c.start, c.stop);
        ASSERT_EQ(seen.error, "");
        // Equality of whole sample vectors proves that start and stop fall on exactly the rounded
        // sample, not just near it.
        EXPECT_EQ(test::decodeWithFfmpeg(wav), slice(c.start, c.expectedEnd));
    }

    test::Rendering seen;
    // Driving TVideoEdit directly, without render(), needs the handlers registered before
    // SaveAudio and a pump afterwards.
    test::watch(edit_, seen);
    edit_.ClearClips();
    EXPECT_TRUE(edit_.AddClip(tone.string(), 3.5, 4.0));
    EXPECT_TRUE(edit_.AddClip(tone.string(), 0.0, 0.25));
    // A negative or NaN start is refused, and the refused clip is not added, so the output holds
    // only the two accepted clips in the order they were added.
    EXPECT_FALSE(edit_.AddClip(tone.string(), -1.0, 2.0));
    EXPECT_FALSE(edit_.AddClip(tone.string(), NAN, 2.0));
    edit_.SaveAudio((dir_ / "two.wav").string(), 2, 44100, 2);
    test::pumpUntilComplete(edit_, seen);
    // Expected output: 0.5 s from the end of the tone followed by its first 0.25 s, 0.75 s in all.
    std::vector<std::int16_t> expected = slice(3.5, 4.0);
    const std::vector<std::int16_t> second = slice(0.0, 0.25);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(test::decodeWithFfmpeg(dir_ / "two.wav"), expected);
}

// Bytes per sample choose the codec: 1 gives unsigned 8-bit and 2 to 4 give signed little-endian,
// while rate and channel count are converted from the stereo 44100 Hz source.
TEST_F(VideoEdit, WritesTheSampleFormatAsked) {
    struct Case {
        int channels;
        int rate;
        int bytes;
        const char* codec;
    };
    const double level = rmsOf(test::decodeWithFfmpeg(media("mp3.avi")));
    for (const Case c : {Case{1, 22050, 1, "pcm_u8"}, Case{1, 8000, 2, "pcm_s16le"},
                         Case{2, 48000, 3, "pcm_s24le"}, Case{2, 96000, 4, "pcm_s32le"}}) {
        SCOPED_TRACE(c.codec);
        const fs::path wav = dir_ / (std::string(c.codec) + ".wav");
        const test::Rendering seen =
            test::render(edit_, media("mp3.avi"), wav, 0.0, 3.0, c.channels, c.rate, c.bytes);
        ASSERT_EQ(seen.error, "");
        auto info = test::probe(wav);
        EXPECT_EQ(info["codec_name"], c.codec);
        EXPECT_EQ(std::stoi(info["sample_rate"]), c.rate);
        EXPECT_EQ(std::stoi(info["channels"]), c.channels);
        EXPECT_NEAR(std::stod(info["duration"]), 3.0, 0.1);
        // Every sample width keeps the level ffmpeg decodes from the source.
        EXPECT_NEAR(rmsOf(test::decodeWithFfmpeg(wav)) / level, 1.0, 0.1);
    }
}

// A sound track rendered at its source's own format keeps every integer
// sample exactly, full scale at both ends included, at each width that holds
// it exactly as a float.
TEST(VideoEditSamples, RenderingAtTheSourceFormatIsLossless) {
    // Each width writes a mono 8000 Hz sweep and renders it back at that same format, with start
    // and stop at 0.0 meaning the whole file.
    for (const int bits : {8, 16, 24}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        test::TempDir dir;
        const std::string samples = test::pcmValueSweep(bits);
        test::writePcmWav(dir / "sweep.wav", 8000, 1, bits, samples);
        TVideoEdit edit;
        const test::Rendering seen =
            test::render(edit, dir / "sweep.wav", dir / "out.wav", 0.0, 0.0, 1, 8000, bits / 8);
        ASSERT_EQ(seen.error, "");
        // Compares the raw data chunk bytes read by Python and reports only the first differing
        // byte, so one error doesn't flood the output.
        const std::string written = test::pcmDataWithPython(dir / "out.wav");
        ASSERT_EQ(written.size(), samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (written[i] != samples[i]) {
                ADD_FAILURE() << "first difference at byte " << i;
                break;
            }
        }
    }
}

// Every failure still ends with exactly one OnComplete, leaves no WAV (not
// even an older one of that name) and says what went wrong.
TEST_F(VideoEdit, FailuresCompleteOnceAndLeaveNoWav) {
    // The same junk-byte file as in MeasuresEveryContainerAndNothingElse, used here as a source
    // that cannot be decoded.
    test::writeFile(dir_ / "noise.avi", std::string(4096, '\x5a'));
    struct Case {
        fs::path source;
        int bytes;
        std::string named;  // what the error names
    };
    const fs::path wav = dir_ / "out.wav";
    // Cases: a missing source, a source with no sound track, junk bytes, and a valid source asked
    // for 5 bytes per sample; the first three errors name the source and the last names the target
    // WAV.
    for (const Case& c : {Case{dir_ / "missing.avi", 2, (dir_ / "missing.avi").string()},
                          Case{media("silent.avi"), 2, media("silent.avi").string()},
                          Case{dir_ / "noise.avi", 2, (dir_ / "noise.avi").string()},
                          Case{media("mp3.avi"), 5, wav.string()}}) {
        SCOPED_TRACE(c.source.string() + " " + std::to_string(c.bytes));
        // An older file takes the target name before each case, so the test can check that a
        // failure removes it as well.
        test::writeFile(wav, "a rendering of another source");
        const test::Rendering seen =
            test::render(edit_, c.source, wav, 0.0, 3.0, 2, 44100, c.bytes);
        EXPECT_EQ(seen.completes, 1);
        EXPECT_NE(seen.error.find(c.named), std::string::npos) << seen.error;
        EXPECT_FALSE(fs::exists(wav));
        EXPECT_THROW(TAudioFile2().Open(wav.string(), 0, 1), Error);
        EXPECT_FALSE(edit_.isRendering());
        // A failed rendering reports either no progress or progress that ends at 0.
        EXPECT_EQ(seen.progress.empty() ? 0.0 : seen.progress.back(), 0.0);
    }
    // Only the junk file remains: no WAV and no temporary file from any of the four failures.
    EXPECT_EQ(test::listFolder(dir_.path()), std::vector<std::string>{"noise.avi"});

    // No clip at all, and a target that is the source itself, which stays.
    test::Rendering seen;
    test::watch(edit_, seen);
    edit_.ClearClips();
    // With no clips SaveAudio returns false, but a completion carrying the error still arrives
    // through the pump.
    EXPECT_FALSE(edit_.SaveAudio(wav.string(), 2, 44100, 2));
    test::pumpUntilComplete(edit_, seen);
    EXPECT_NE(seen.error.find("no clip"), std::string::npos) << seen.error;

    const fs::path self = dir_ / "self.wav";
    test::writeToneWav(self, 44100, 2, 0.5);
    const std::string before = test::readFile(self);
    // Source and target are the same file; the call must fail and leave its bytes unchanged.
    const test::Rendering onItself = test::render(edit_, self, self);
    EXPECT_EQ(onItself.completes, 1);
    EXPECT_NE(onItself.error, "");
    EXPECT_EQ(test::readFile(self), before);
}

// Handlers run only inside deliverEvents, on the caller's thread; the notifier
// tells the caller when there is something to deliver.
TEST_F(VideoEdit, EventsWaitForTheCallersPump) {
    const fs::path wav = dir_ / "quiet.wav";
    std::mutex mutex;
    std::condition_variable queued;
    int notified = 0;
    bool queuedAfterTheFile = false;
    // The completion is queued after the file is in place: a notice that finds
    // the file there means the whole rendering waits in the queue.
    edit_.setEventNotifier([&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++notified;
            queuedAfterTheFile = queuedAfterTheFile || fs::exists(wav);
        }
        queued.notify_all();
    });
    test::Rendering seen;
    test::watch(edit_, seen);
    // This clip is not checked; the SaveAudio assertion below covers the start of the rendering.
    edit_.AddClip(media("ac3.rm").string(), 0.0, 3.0);
    ASSERT_TRUE(edit_.SaveAudio(wav.string(), 2, 44100, 2));
    EXPECT_TRUE(edit_.isRendering());
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits up to 60 s for a notice that found the finished WAV, which means the completion
        // has been queued but not delivered.
        ASSERT_TRUE(
            queued.wait_for(lock, std::chrono::seconds(60), [&] { return queuedAfterTheFile; }));
    }
    // Nothing has been delivered yet: no progress values, no completion, and TVideoEdit still
    // reports that it is rendering until the pump runs.
    EXPECT_TRUE(seen.progress.empty());
    EXPECT_EQ(seen.completes, 0);
    EXPECT_TRUE(edit_.isRendering());
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_GE(notified, 2);
    }

    // The pump delivers all queued events on this thread, ending with progress at 100 and
    // rendering off.
    test::pumpUntilComplete(edit_, seen);
    EXPECT_EQ(seen.foreignThreadEvents, 0);
    EXPECT_EQ(seen.progress.back(), 100.0);
    EXPECT_FALSE(edit_.isRendering());
    // The notifier captures locals of this test by reference, so it is removed before they go out
    // of scope.
    edit_.setEventNotifier(nullptr);
}
