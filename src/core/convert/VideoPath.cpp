#include <chrono>
#include <cmath>
#include <filesystem>

#include "base/AtomicFile.h"
#include "base/RunFolder.h"
#include "convert/BatchConverter.h"
#include "joblist/JobList.h"
#include "joblist/JobTexts.h"
#include "media/IAudioFile2.h"
#include "media/video/IVideoEdit.h"
#include "media/video/IVideoFile.h"

namespace fs = std::filesystem;

namespace varnel {

namespace {

// The rendering names our temporary file; the user knows the source.
std::string renderingFailure(const std::string& source, const std::string& error) {
    const std::string name = fs::path(source).filename().string();
    for (const char* cause : {"No space left on device", "Disk quota exceeded",
                              "Read-only file system", "Input/output error"}) {
        if (error.find(cause) != std::string::npos) {
            return name + ": " + cause + " while rendering its sound track";
        }
    }
    return name + ": no sound track could be read (" + error + ")";
}

}  // namespace

std::string BatchConverter::ExtractSoundTrack(const std::string& source, int row) {
    IVideoEdit& edit = *services_.videoEdit;
    waitingForExtraction_ = true;
    const std::string title = makeFileNameSafe(rowCaption(row));
    const fs::path wav =
        renderFolder(row) /
        replaceTitleExtension(isUnusableFileTitle(title) ? "soundtrack" : title, ".wav");
    edit.ClearClips();
    // The row holds the playing time rounded to whole seconds; half a second
    // more reaches the true end, so no sound is cut off.
    edit.AddClip(source, 0.0, static_cast<double>(rowInfo(row).Duration) + 0.5);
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
    if (converting_ && !edit.lastError().empty()) {
        throw MediaError(renderingFailure(source, edit.lastError()));
    }
    return wav.string();
}

std::filesystem::path BatchConverter::renderFolder(int row) {
    fs::path folder;
    if (lane_) {
        folder = lane_->renderFolder;
    } else {
        if (!runFolder_) {
            runFolder_ = std::make_unique<RunFolder>(services_.tempFolder);
        }
        folder = runFolder_->path();
    }
    // A folder for each row: rows of one title, even running at once, never
    // render into the same file.
    folder /= std::to_string(row + 1);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        throw FileError(
            describe("Cannot create the working folder", folder.string(), ec.message()));
    }
    return folder;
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

int BatchConverter::rmCodecNumber() {
    IVideoFile& video = *services_.videoFile;
    // Counted in 64 bits: a stored position near the top of int cannot wrap
    // into a negative codec number.
    std::int64_t position = services_.rmCodecPosition ? services_.rmCodecPosition() : 0;
    if (position < 0 || position >= video.CodecCount()) {
        if (services_.warn) {
            services_.warn("the stored RealMedia codec position " + std::to_string(position) +
                           " is not in the codec list of " + std::to_string(video.CodecCount()) +
                           "; using 0");
        }
        position = 0;
    }
    return static_cast<int>(position) + 1;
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
    video.Codec(rmCodecNumber());
    video.SetAudioFormat(reader.SampleRate(), reader.Channels());
    outputFile_ = ChooseOutputFile(row, outputExtension(kFormatRm));
    if (!prepareGain(
            row, source, blockSizeFor(kFormatRm), [&video] { return video.EncodedFormat(); },
            loudnessChoice())) {
        return;
    }
    video.Create(outputFile_, 4);
    PumpBlocks(blockSizeFor(kFormatRm), [&video](SampleBlock& block) { video.Write(block); });
    reader.Close();
    std::unique_ptr<AtomicFile> output;
    try {
        output = video.CloseUnpublished();
    } catch (const Error&) {
        output = video.CloseUnpublished();
    }
    progress(0);
    publish(std::move(output), row, outputExtension(kFormatRm));
    rowDone(row);
}

}  // namespace varnel
