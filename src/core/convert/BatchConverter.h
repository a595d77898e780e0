#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Pump.h"
#include "base/SampleBlock.h"
#include "convert/FadeSettings.h"
#include "convert/OutputFormats.h"
#include "joblist/AudioFileinfo.h"

namespace varnel {

class AtomicFile;
class IAudioFile2;
class RunFolder;
class IAudioFile2LameEnc;
class IAudioTransform2;
class IVideoFile;
class IVideoEdit;
class JobList;

// The components and program services a batch drives.
struct BatchServices {
    JobList* jobs = nullptr;
    IAudioFile2* reader = nullptr;  // AudioFileread
    IAudioFile2* writer = nullptr;  // AudioFilewrite
    IAudioTransform2* transform = nullptr;
    IVideoFile* videoFile = nullptr;  // RealMedia writer
    IVideoEdit* videoEdit = nullptr;  // sound-track renderer

    // Configures the writer for a format from the stored settings.
    std::function<void(int format)> applyEncoderSettings;
    // The stored RealMedia codec position, counted from 0.
    std::function<int()> rmCodecPosition;
    // Writes the untagged output read from sourceFd, with the row's tags, into
    // the empty targetFd, in the form that the extension of shownName calls
    // for (".mp3", ".ogg", ".wma"); errors name shownName.
    std::function<void(int sourceFd, int targetFd, const std::string& shownName,
                       const AudioFileinfo& info)>
        copyTags;

    Pump pump;                                    // pending user-interface work
    std::function<void(int value)> showProgress;  // 0..10000
    // A row's output is complete (also after a Stop); for reports.
    std::function<void(int row, const std::string& outputFile)> rowFinished;
    std::filesystem::path tempFolder;  // each run renders sound tracks in a folder of its own here
    // Told once for each stored setting that was out of range and replaced.
    std::function<void(const std::string& warning)> warn;
};

// A run that a component error ended: which row, and the component's message.
class ConversionError : public Error {
public:
    ConversionError(int row, const std::string& message) : Error(message), row_(row) {}
    int row() const { return row_; }

private:
    int row_;
};

// Everything from the title's last dot is replaced by the extension; a title
// without a dot gets it appended: "Mr. Blue" gives "Mr.mp3".
std::string replaceTitleExtension(const std::string& title, const std::string& extension);

// Runs one batch over the job list: each row's source, directly or through its
// rendered sound track, into the chosen output format in the output folder.
class BatchConverter {
public:
    explicit BatchConverter(BatchServices services);
    ~BatchConverter();
    BatchConverter(const BatchConverter&) = delete;
    BatchConverter& operator=(const BatchConverter&) = delete;

    // The format list's current item; taken at every ConvertAll.
    void setFormatSource(std::function<int()> format) { formatSource_ = std::move(format); }
    void setOutputFolder(const std::string& folder) { outputFolder_ = folder; }
    const std::string& outputFolder() const { return outputFolder_; }
    FadeSettings& fades() { return fades_; }

    // Goes on after a failed row instead of ending the run there; the failed
    // rows are in failures() after the run.
    void setKeepGoing(bool keepGoing) { keepGoing_ = keepGoing; }
    const std::vector<ConversionError>& failures() const { return failures_; }

    // Tests: called with an output's final name right before it is published.
    void setBeforePublish(std::function<void(const std::string& outputFile)> hook) {
        beforePublish_ = std::move(hook);
    }
    // Tests: the largest number the name chooser tries.
    void setNameLimit(long limit) { nameLimit_ = limit; }

    bool converting() const { return converting_; }
    int outputFormat() const { return outputFormat_; }
    const std::string& outputFile() const { return outputFile_; }
    int extractionShare() const { return extractionShare_; }

    void ConvertAll();
    void StopConverting();
    // The window is closing: the batch stops at its next check.
    void stopForClose() { converting_ = false; }

    std::string ChooseOutputFile(int row, const std::string& extension);
    void ClearTempFolder();
    void ConvertAudioFile(const std::string& source, int row);
    void PumpBlocks(std::int64_t defaultBlockSize, const std::function<void(SampleBlock&)>& sink);
    // The untagged output with the row's tags, as a second unpublished file;
    // null for formats without tags.
    std::unique_ptr<AtomicFile> CopyTagsToOutput(AtomicFile& untagged,
                                                 const std::string& outputFile, AudioFileinfo info);

    // Largest number tried after a name is taken, so that a chooser that meets
    // taken names only still ends.
    static constexpr long kMaxNameNumber = 100000;

    std::string ExtractSoundTrack(const std::string& source, int row);
    void ConvertToRealMedia(const std::string& source, int row);
    void VideoEdit1Processing(double iCurPos, double iDuration);
    void VideoEdit1Complete();

private:
    void runRows();
    void finishRun();
    void closeComponents();
    void pump();
    void progress(int value);
    std::int64_t fadeFrames(int seconds) const;
    // Marks the row, and opens its source unless the batch was stopped.
    bool openSource(const std::string& source, int row);
    void prepareOutputFolder();
    // Tags, then publishes the output under the output file's name, or the next
    // free one if another program took that name meanwhile.
    void publish(std::unique_ptr<AtomicFile> output, int row, const std::string& extension);
    void rowDone(int row);

    BatchServices services_;
    std::function<int()> formatSource_;
    std::string outputFolder_;
    FadeSettings fades_;

    bool converting_ = false;
    int outputFormat_ = kFormatMp3;
    std::string outputFile_;
    int extractionShare_ = 0;
    std::int64_t fadeOutFrames_ = 0;
    bool waitingForExtraction_ = false;
    bool keepGoing_ = false;
    std::vector<ConversionError> failures_;
    std::unique_ptr<RunFolder> runFolder_;
    std::function<void(const std::string&)> beforePublish_;
    long nameLimit_ = kMaxNameNumber;
};

}  // namespace varnel
