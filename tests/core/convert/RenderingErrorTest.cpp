/*
 * Checks that a failed sound-track rendering of a video is reported against the user's video, not
 * the temporary WAV, and that the row is marked failed with an empty temp folder left behind. A
 * stub IVideoEdit accepts the render request in SaveAudio, then fires OnComplete on the next event
 * delivery, and only from then on reports its error. The converter is wired to it through
 * BatchServices, with most hooks null. A write failure on the temp file becomes "while rendering
 * its sound track"; a read failure of the source is wrapped, with its original text in
 * parentheses.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "convert/BatchConverter.h"
#include "joblist/JobList.h"
#include "joblist/JobTexts.h"
#include "media/TAudioFile2.h"
#include "media/TAudioTransform2.h"
#include "media/video/IVideoEdit.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// A rendering that ends at once with the error it is given, as the real one
// reports a failure of its own: naming the temporary file.
struct FailingRendering : IVideoEdit {
    std::string error;
    // Set by SaveAudio and cleared when deliverEvents fires OnComplete; while it is set, the
    // render reads as running.
    bool pending = false;
    double GetDuration(const std::string&) override { return 2.0; }
    bool AddClip(const std::string&, double, double) override { return true; }
    void ClearClips() override {}
    bool SaveAudio(const std::string&, std::int16_t, std::int32_t, std::int16_t) override {
        pending = true;
        return true;
    }
    void cancel() override {}
    void deliverEvents() override {
        if (pending && OnComplete) {
            pending = false;
            OnComplete();
        }
    }
    // Reports pending events exactly until the one OnComplete is delivered, so a wait loop runs
    // its delivery once.
    bool waitForEvents(std::chrono::milliseconds) override { return pending; }
    bool isRendering() const override { return pending; }
    // Empty while pending, so the error shows only once the render has completed, as a finished
    // render would report it.
    std::string lastError() const override { return pending ? "" : error; }
};

}  // namespace

TEST(RenderingErrors, NameTheUsersFileAndTheRealCause) {
    const struct {
        std::string error;
        std::string message;
    } cases[] = {
        {"Cannot write /cache/Varnel/temp/run-x/v.wav: No space left on device",
         "v.mpg: No space left on device while rendering its sound track"},
        {"Cannot read /music/v.mpg: Invalid data found when processing input",
         "v.mpg: no sound track could be read (Cannot read /music/v.mpg: Invalid data found when "
         "processing input)"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir / "v.mpg", "video");
        TAudioFile2 reader;
        TAudioFile2 writer;
        TAudioTransform2 transform;
        FailingRendering rendering;
        rendering.error = c.error;
        // The duration callback returns 2.0, matching the stub's GetDuration.
        JobList jobs{JobListServices{&reader, [](const std::string&) { return 2.0; }, nullptr,
                                     nullptr, nullptr, nullptr}};
        BatchConverter converter{BatchServices{
            .jobs = &jobs,
            .reader = &reader,
            .writer = &writer,
            .transform = &transform,
            .videoFile = nullptr,
            .videoEdit = &rendering,
            .applyEncoderSettings = [&writer](int) { writer.SetWavFormat(44100, 2, 16); },
            .rmCodecPosition = nullptr,
            .copyTags = nullptr,
            .pump = nullptr,
            .showProgress = nullptr,
            .showStep = nullptr,
            .rowFinished = nullptr,
            .tempFolder = dir / "temp",
            .warn = nullptr,
            .rowStatus = nullptr,
            .makeLane = nullptr}};
        jobs.addFiles({(dir / "v.mpg").string()});
        ASSERT_EQ(jobs.count(), 1);
        converter.setOutputFolder((dir / "out").string());
        converter.setFormatSource([] { return kFormatWav; });
        try {
            converter.ConvertAll();
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(jobs.row(0).status, kStatusFailed);
        // The run's temporary files are removed even though the row failed.
        EXPECT_TRUE(fs::is_empty(dir / "temp"));
    }
}
