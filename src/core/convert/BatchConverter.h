#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/Pump.h"
#include "base/SampleBlock.h"
#include "convert/AlbumGain.h"
#include "convert/FadeSettings.h"
#include "convert/LoudnessChoice.h"
#include "convert/NamePattern.h"
#include "convert/OutputFormats.h"
#include "convert/RunSummary.h"
#include "joblist/AudioFileinfo.h"

namespace varnel {

class AtomicFile;
class ConversionLane;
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
    // The stored choice of loudness tags and normalisation.
    std::function<LoudnessChoice()> loudness;
    // Writes the untagged output read from sourceFd, with the row's tags, into
    // the empty targetFd, in the form that the extension of shownName calls
    // for (".mp3", ".ogg", ".wma", ".flac", ".opus", ".m4a"); for the last three
    // sourceFd may be targetFd, which is then tagged where it is. Errors name shownName.
    using CopyTags = std::function<void(int sourceFd, int targetFd, const std::string& shownName,
                                        const AudioFileinfo& info)>;
    CopyTags copyTags;

    Pump pump;                                    // pending user-interface work
    std::function<void(int value)> showProgress;  // 0..10000
    // What the run does after its rows, shown beside the progress ("Writing
    // album gain 3 of 12"); empty when that step is over.
    std::function<void(const std::string& text)> showStep;
    // A row's output is complete (also after a Stop); for reports.
    std::function<void(int row, const std::string& outputFile)> rowFinished;
    std::filesystem::path tempFolder;  // each run renders sound tracks in a folder of its own here
    // Told once for each stored setting that was out of range and replaced.
    std::function<void(const std::string& warning)> warn;

    // A lane of a parallel run has no job list: it is handed its row and
    // tells its status changes here.
    std::function<void(int row, const std::string& status)> rowStatus;
    // ... and the loudness measured on a row's published output, in LUFS.
    std::function<void(int row, float lufs)> rowLoudness{};
    // The components of one more lane, for runs of more than one row at once.
    std::function<std::unique_ptr<ConversionLane>()> makeLane;
};

// Output names that the rows of a parallel run have chosen, so that two rows
// of one title running at once never pick the same name.
struct NameClaims {
    std::mutex mutex;
    std::set<std::string> names;
};

// How a run names its outputs, and what it does when a name is taken.
struct OutputNaming {
    NamePattern pattern;
    ExistingPolicy existing = ExistingPolicy::New;
};

// What a row does about an output that is already there.
struct ExistingDecision {
    bool skip = false;
    std::string replace;  // the older output this row replaces, when not empty
};

// What a lane of a parallel run works from: its row as the list held it when
// the row started, and the run's choices at that moment.
struct LaneRow {
    int row = 0;
    std::string caption;
    std::string path;
    std::string addedFrom;
    AudioFileinfo info;
    int format = 0;
    OutputNaming naming;
    std::string replaceTarget;  // the older output the row replaces
    FadeSettings fades;
    std::optional<LoudnessChoice> loudness;
    std::optional<double> gainDb;  // the normalising gain of its album, measured before the run
    std::string renderedSound;     // its sound track, rendered for that measurement
    std::string outputFolder;
    std::string outputFile;              // reserved for this row by the coordinator
    std::filesystem::path renderFolder;  // the run's working folder
    NameClaims* claims = nullptr;
    AlbumGains* albums = nullptr;  // the run's, where the row's album values go
    std::function<void(const std::string& outputFile)> beforePublish;
    long nameLimit = 0;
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
    // The name pattern and the taken-name choice; taken at every ConvertAll.
    void setNamingSource(std::function<OutputNaming()> naming) {
        namingSource_ = std::move(naming);
    }
    const OutputNaming& naming() const { return naming_; }
    const std::string& outputFolder() const { return outputFolder_; }
    FadeSettings& fades() { return fades_; }
    // What the run does about loudness (tags measured while outputs are
    // encoded, normalisation); unset: the stored choice, read at each row.
    void setLoudness(std::optional<LoudnessChoice> choice) { loudness_ = choice; }
    const std::optional<LoudnessChoice>& loudness() const { return loudness_; }

    // Goes on after a failed row instead of ending the run there; the failed
    // rows are in failures() after the run. A run that ended at a failed row
    // lists there the rows that failed beside it when rows ran at once.
    void setKeepGoing(bool keepGoing) { keepGoing_ = keepGoing; }
    bool keepGoing() const { return keepGoing_; }
    const std::vector<ConversionError>& failures() const { return failures_; }

    // Rows that read "Finish" when a run starts are left as they are, so that
    // a second Convert writes no second copy of them.
    void setSkipFinished(bool skip) { skipFinished_ = skip; }
    // The rows a run started now would take, in row order; never a "Missing" one.
    std::vector<int> rowsToConvert() const;
    // How the last run ended: rows converted, stopped and failed (the failure
    // that ended a run among them), and its time; no rows when it ended
    // before its first.
    const RunSummary& summary() const { return summary_; }

    // Tests: called with an output's final name right before it is published;
    // with rows at once, on the row's own thread.
    void setBeforePublish(std::function<void(const std::string& outputFile)> hook) {
        beforePublish_ = std::move(hook);
    }
    // Tests: called with an output's name right before it is replaced by
    // the copy that has its album's values.
    void setBeforeAlbumRewrite(std::function<void(const std::string& outputFile)> hook) {
        beforeAlbumRewrite_ = std::move(hook);
    }
    // Tests: the largest number the name chooser tries.
    void setNameLimit(long limit) { nameLimit_ = limit; }

    // How many rows run at once. With 1 the rows run one after the other on
    // the caller's thread; with more each row runs in a lane of its own
    // (needs the makeLane service).
    void setJobs(int jobs) { jobs_ = std::max(1, jobs); }
    int jobs() const { return jobs_; }

    bool converting() const { return converting_; }
    // From the start of a batch until ConvertAll returns, also after a Stop
    // while the rows under way wind down.
    bool running() const { return running_; }
    int outputFormat() const { return outputFormat_; }
    const std::string& outputFile() const { return outputFile_; }
    int extractionShare() const { return extractionShare_; }

    void ConvertAll();
    void StopConverting();
    // Converts one row of a running batch; a component error marks the row
    // failed and comes back instead of being raised. The row always ends with
    // a final status: "Finish", "Failed", or "Unconvert" when a Stop came
    // before it had any output.
    std::optional<ConversionError> convertRow(int row);
    // A lane's converter takes its next row; convertRow(lane.row) then runs it.
    void takeLaneRow(LaneRow lane);
    // The window is closing: the batch stops at its next check.
    void stopForClose() { converting_ = false; }

    std::string ChooseOutputFile(int row, const std::string& extension);
    // The name the row's output gets when it is free, below the output
    // folder; its folders are not made.
    std::filesystem::path plannedOutputFile(int row, const std::string& extension) const;
    // Skips the row, or names the older output it replaces, by the run's
    // taken-name choice. Raises FileError when the output there is one that
    // is never replaced: a source of the run, or not a regular file.
    ExistingDecision decideExisting(int row, const std::string& extension);
    // The plan for one row before a run, with nothing made or changed: the
    // output it gets with this naming and format, and "skip" or "replace"
    // when that name is taken, or the cause when the row would fail.
    struct RowPlan {
        std::string outputFile;
        std::string action;  // empty: written under that name
    };
    RowPlan planRow(int row, int format, const OutputNaming& naming);
    void ClearTempFolder();
    void ConvertAudioFile(const std::string& source, int row);
    void PumpBlocks(std::int64_t defaultBlockSize, const std::function<void(SampleBlock&)>& sink);
    // The untagged output with the row's tags, as a second unpublished file;
    // null for formats without tags and for those tagged in place.
    std::unique_ptr<AtomicFile> CopyTagsToOutput(AtomicFile& untagged,
                                                 const std::string& outputFile, AudioFileinfo info);

    // Largest number tried after a name is taken, so that a chooser that meets
    // taken names only still ends.
    static constexpr long kMaxNameNumber = 100000;

    std::string ExtractSoundTrack(const std::string& source, int row);
    void ConvertToRealMedia(const std::string& source, int row);
    void VideoEdit1Processing(double iCurPos, double iDuration);
    void VideoEdit1Complete();

    // The extension of an output format: ".mp3" ... ".rm".
    static std::string outputExtension(int format);

private:
    friend class ParallelRun;

    void runRows();
    LoudnessChoice loudnessChoice() const;
    // Normalising: the gain of the row whose source the reader has open,
    // decided for its album before the run or measured now in a first pass
    // over the source in the rate and channels its encoder takes (asked
    // only then). False when a Stop came during the pass; the source is then closed.
    bool prepareGain(int row, const std::string& source, std::int64_t blockSize,
                     const std::function<std::pair<int, int>()>& encodedFormat,
                     const LoudnessChoice& choice);
    // One pass over the open source, through the fades, measured in the
    // encoder's rate and channels (0: the source's); nothing after a Stop.
    std::optional<media::LoudnessMeter> measureSource(const std::string& source,
                                                      std::int64_t blockSize,
                                                      std::pair<int, int> encoded,
                                                      media::PeakKind peak);
    // Album normalisation: the rows of each album of the run are measured
    // together before the first of them is converted.
    void measureAlbums();
    std::optional<media::LoudnessMeter> measureAhead(int row, const LoudnessChoice& choice);
    std::optional<double> decidedGain(int row) const;
    std::string renderedSound(int row) const;
    // The stored RealMedia codec, counted from 1; a position out of the list
    // is told and gives the first.
    int rmCodecNumber();
    // The block size of the conversion of the open source into a format.
    std::int64_t blockSizeFor(int format);
    void finishRun();
    // The run has returned: its working folder goes and its summary is made.
    void endRun(std::chrono::steady_clock::time_point started, const ConversionError* failure);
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
    // A finished row of an album keeps its meter for the album's values.
    void keepForAlbum(int row, media::LoudnessMeter meter, AudioFileinfo published);
    // The run's end: the outputs of albums whose rows all finished get their
    // album's values, one safe rewrite each.
    void writeAlbumGains();
    void addAlbumGain(const AlbumGains::Rewrite& rewrite);
    // The row's data: from the job list, or in a lane from the row it was handed.
    const std::string& rowCaption(int row) const;
    const std::string& rowPath(int row) const;
    std::string rowAddedFrom(int row) const;
    // The pattern's folders and file name (without extension) for a row.
    std::vector<std::string> patternParts(int row, std::size_t suffixBytes) const;
    // Makes the folders of an output below the output folder; raises
    // FileError when one of them is not a folder or leads outside it.
    void makeOutputFolders(const std::filesystem::path& folder) const;
    // Files of the run's rows, as device and inode, to know a source when
    // an output's name leads to it.
    void collectSources();
    const AudioFileinfo& rowInfo(int row) const;
    void setRowStatus(int row, const std::string& status);
    // Shows the loudness measured on the row's output, once it is published.
    void showRowLoudness(int row, std::optional<double> lufs);
    std::filesystem::path renderFolder(int row);
    // Warnings reach the user once each, whichever lane met them.
    void warnOnce(const std::string& warning);

    BatchServices services_;
    std::function<int()> formatSource_;
    std::string outputFolder_;
    FadeSettings fades_;
    std::optional<LoudnessChoice> loudness_;
    // What the row's output gets beside its row's tags (its measured loudness).
    std::vector<std::pair<std::string, std::string>> rowUserTexts_;
    std::function<OutputNaming()> namingSource_;
    OutputNaming naming_;
    std::string replaceTarget_;  // the older output the current row replaces
    std::set<std::pair<std::uintmax_t, std::uintmax_t>> sources_;

    std::atomic<bool> converting_ = false;
    // The last PumpBlocks ended on a Stop before the source's end.
    bool cutShort_ = false;
    bool running_ = false;
    int jobs_ = 1;
    int outputFormat_ = kFormatMp3;
    std::string outputFile_;
    int extractionShare_ = 0;
    std::int64_t fadeOutFrames_ = 0;
    // Progress of the blocks runs from the extraction share to this.
    int progressEnd_ = 10000;
    // The normalising gain PumpBlocks gives the samples after the fades.
    float gain_ = 1.0f;
    // Album normalisation: gains (dB) decided before the run, and the sound
    // tracks rendered for their measurement, by row.
    std::map<int, double> albumGains_;
    std::map<int, std::string> renderedSounds_;
    bool waitingForExtraction_ = false;
    // The row under way has its final status ("Finish"); a row that ends
    // without one was stopped before any output and goes back to "Unconvert".
    bool rowEnded_ = false;
    bool keepGoing_ = false;
    bool skipFinished_ = false;
    std::vector<ConversionError> failures_;
    // The rows of the run under way, in row order.
    std::vector<int> runRows_;
    RunSummary summary_;
    std::unique_ptr<RunFolder> runFolder_;
    std::function<void(const std::string&)> beforePublish_;
    std::function<void(const std::string&)> beforeAlbumRewrite_;
    long nameLimit_ = kMaxNameNumber;
    AlbumGains albums_;

    // Lanes only: the row handed in, the name reserved for it and the run's shared state.
    std::optional<LaneRow> lane_;
    std::string reservedOutput_;
    NameClaims* claims_ = nullptr;
    std::set<std::string> toldWarnings_;
};

}  // namespace varnel
