#include <chrono>
#include <cmath>
#include <filesystem>

#include "convert/BatchConverter.h"
#include "joblist/JobList.h"
#include "joblist/JobTexts.h"
#include "media/IAudioFile2.h"
#include "media/video/IVideoEdit.h"
#include "media/video/IVideoFile.h"

namespace fs = std::filesystem;

namespace varnel {

std::string BatchConverter::ExtractSoundTrack(const std::string& source, int row) {
    IVideoEdit& edit = *services_.videoEdit;
    waitingForExtraction_ = true;
    std::error_code ec;
    fs::create_directories(services_.tempFolder, ec);
    const fs::path wav =
        services_.tempFolder / replaceTitleExtension(services_.jobs->row(row).caption, ".wav");
    edit.ClearClips();
    // The row holds the playing time rounded to whole seconds; half a second
    // more reaches the true end, so no sound is cut off.
    edit.AddClip(source, 0.0, static_cast<double>(services_.jobs->info(row).Duration) + 0.5);
    edit.SaveAudio(wav.string(), 2, 44100, 2);
    while (waitingForExtraction_) {
        edit.waitForEvents(std::chrono::milliseconds(20));
        edit.deliverEvents();
        pump();
        if (!converting_) {
            // A Stop ends the wait at once. The rendering is cancelled and given
            // a moment to remove its unfinished file before the temp folder is emptied.
            edit.cancel();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (edit.isRendering() && std::chrono::steady_clock::now() < deadline) {
                edit.waitForEvents(std::chrono::milliseconds(20));
                edit.deliverEvents();
            }
            waitingForExtraction_ = false;
        }
    }
    return wav.string();
}

void BatchConverter::VideoEdit1Processing(double iCurPos, double /*iDuration*/) {
    extractionShare_ = static_cast<int>(std::nearbyint(iCurPos)) * 50;
    progress(extractionShare_);
}

void BatchConverter::VideoEdit1Complete() {
    if (converting_) {
        waitingForExtraction_ = false;
    }
}

void BatchConverter::ConvertToRealMedia(const std::string& source, int row) {
    IAudioFile2& reader = *services_.reader;
    IVideoFile& video = *services_.videoFile;

    // Like the audio path, a Stop during the extraction makes no empty output.
    if (!openSource(source, row)) {
        return;
    }
    video.RmFlag1(true);
    video.RmFlag2(false);
    video.Codec((services_.rmCodecPosition ? services_.rmCodecPosition() : 0) + 1);
    video.SetAudioFormat(reader.SampleRate(), reader.Channels());
    outputFile_ = ChooseOutputFile(row, ".rm");
    video.Create(outputFile_, 4);
    PumpBlocks(2304, [&video](SampleBlock& block) { video.Write(block); });
    reader.Close();
    try {
        video.Close();
    } catch (const Error&) {
        video.Close();
    }
    progress(0);
    services_.jobs->setStatus(row, kStatusFinish);
    if (services_.rowFinished) {
        services_.rowFinished(row, outputFile_);
    }
}

}  // namespace varnel
