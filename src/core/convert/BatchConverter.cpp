#include "convert/BatchConverter.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "base/AtomicFile.h"
#include "base/RunFolder.h"
#include "convert/ParallelRun.h"
#include "joblist/JobList.h"
#include "joblist/JobTexts.h"
#include "media/IAudioFile2.h"
#include "media/IAudioTransform2.h"
#include "media/video/IVideoEdit.h"
#include "tags/other/OtherFormatTags.h"

namespace fs = std::filesystem;

namespace varnel {

BatchConverter::BatchConverter(BatchServices services) : services_(std::move(services)) {
    if (services_.videoEdit != nullptr) {
        services_.videoEdit->OnProcessing = [this](double position, double duration) {
            VideoEdit1Processing(position, duration);
        };
        services_.videoEdit->OnComplete = [this] { VideoEdit1Complete(); };
    }
}

BatchConverter::~BatchConverter() {
    if (services_.videoEdit != nullptr) {
        services_.videoEdit->OnProcessing = nullptr;
        services_.videoEdit->OnComplete = nullptr;
    }
}

void BatchConverter::pump() {
    if (services_.pump) {
        services_.pump();
    }
}

void BatchConverter::progress(int value) {
    if (services_.showProgress) {
        services_.showProgress(value);
    }
}

void BatchConverter::StopConverting() {
    if (converting_) {
        converting_ = false;
    }
}

void BatchConverter::ConvertAll() {
    if (formatSource_) {
        outputFormat_ = formatSource_();
    }
    // A stopped run is still winding down until it returns: a Convert then
    // starts nothing, as during the run.
    if (converting_ || running_ || rowsToConvert().empty()) {
        return;
    }
    summary_ = RunSummary{};
    prepareOutputFolder();
    running_ = true;
    converting_ = true;
    failures_.clear();
    runRows_ = rowsToConvert();
    // Until the run reaches a row it shows nothing of an earlier run.
    for (const int row : runRows_) {
        services_.jobs->setStatus(row, kStatusUnconvert);
    }
    const auto started = std::chrono::steady_clock::now();
    // Leftovers of runs that were killed: their working folders, and the
    // named temporary outputs of file systems without unnamed files.
    removeAbandonedRunFolders(services_.tempFolder);
    removeAbandonedTemporaries(outputFolder_);
    try {
        if (jobs_ > 1 && services_.makeLane) {
            ParallelRun(*this).run();
        } else {
            runRows();
        }
    } catch (const ConversionError& e) {
        endRun(started, &e);
        throw;
    } catch (...) {
        // Even a failed run leaves the program idle with its working folder gone.
        endRun(started, nullptr);
        throw;
    }
    endRun(started, nullptr);
}

std::vector<int> BatchConverter::rowsToConvert() const {
    std::vector<int> rows;
    const JobList& jobs = *services_.jobs;
    for (int row = 0; row < jobs.count(); ++row) {
        if (!skipFinished_ || jobs.row(row).status != kStatusFinish) {
            rows.push_back(row);
        }
    }
    return rows;
}

void BatchConverter::endRun(std::chrono::steady_clock::time_point started,
                            const ConversionError* failure) {
    finishRun();
    RunSummary summary;
    summary.rows = static_cast<int>(runRows_.size());
    const JobList& jobs = *services_.jobs;
    for (const int row : runRows_) {
        const std::string& status = jobs.row(row).status;
        summary.converted += status == kStatusFinish;
        summary.stopped += status == kStatusStopped;
    }
    std::vector<ConversionError> failed = failures_;
    if (failure != nullptr) {
        failed.push_back(*failure);
    }
    std::stable_sort(failed.begin(), failed.end(),
                     [](const auto& a, const auto& b) { return a.row() < b.row(); });
    for (const ConversionError& e : failed) {
        const bool listed = e.row() >= 0 && e.row() < jobs.count();
        summary.failures.push_back({e.row(), listed ? jobs.row(e.row()).path : "", e.what()});
    }
    summary.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    summary_ = std::move(summary);
    running_ = false;
}

void BatchConverter::prepareOutputFolder() {
    if (outputFolder_.empty()) {
        throw Error("No output folder is set: choose one before converting");
    }
    if (outputFolder_.find('\0') != std::string::npos) {
        throw FileError(describe("Cannot use the output folder", outputFolder_.c_str(),
                                 "its name holds a NUL character"));
    }
    std::error_code ec;
    fs::create_directories(outputFolder_, ec);
    // The error of the call that failed, e.g. "Permission denied" for a parent
    // that cannot be written, not what a later open of a file in it would say.
    if (ec) {
        throw FileError(describe("Cannot create the output folder", outputFolder_, ec.message()));
    }
    if (!fs::is_directory(outputFolder_, ec)) {
        throw FileError(describe("Cannot use the output folder", outputFolder_, "not a folder"));
    }
    if (outputFolder_.back() != '/') {
        outputFolder_ += '/';
    }
}

void BatchConverter::runRows() {
    for (const int i : runRows_) {
        pump();
        if (!converting_) {
            break;
        }
        if (std::optional<ConversionError> failure = convertRow(i)) {
            if (!keepGoing_) {
                throw *failure;
            }
            failures_.push_back(*failure);
        }
    }
}

std::optional<ConversionError> BatchConverter::convertRow(int i) {
    rowEnded_ = false;
    try {
        extractionShare_ = 0;
        setRowStatus(i, kStatusConverting);
        std::string source = rowPath(i);
        if (!isAudioExtension(lowerExtension(source))) {
            source = ExtractSoundTrack(source, i);
        }
        if (outputFormat_ == kFormatRm) {
            ConvertToRealMedia(source, i);
        } else {
            ConvertAudioFile(source, i);
        }
    } catch (const Error& e) {
        // The window and the command line both show the row as failed.
        setRowStatus(i, kStatusFailed);
        closeComponents();
        progress(0);
        return ConversionError(i, e.what());
    } catch (...) {
        // Not a component's error, and it ends the run; the row still ends
        // with a status of its own.
        setRowStatus(i, kStatusFailed);
        closeComponents();
        progress(0);
        throw;
    }
    if (!rowEnded_) {
        // Stopped before it had any output (during the rendering of its sound track).
        setRowStatus(i, kStatusStopped);
    }
    return std::nullopt;
}

void BatchConverter::takeLaneRow(LaneRow lane) {
    outputFormat_ = lane.format;
    fades_ = lane.fades;
    outputFolder_ = lane.outputFolder;
    reservedOutput_ = lane.outputFile;
    claims_ = lane.claims;
    beforePublish_ = lane.beforePublish;
    nameLimit_ = lane.nameLimit;
    converting_ = true;
    lane_ = std::move(lane);
}

const std::string& BatchConverter::rowCaption(int row) const {
    return lane_ ? lane_->caption : services_.jobs->row(row).caption;
}

const std::string& BatchConverter::rowPath(int row) const {
    return lane_ ? lane_->path : services_.jobs->row(row).path;
}

const AudioFileinfo& BatchConverter::rowInfo(int row) const {
    return lane_ ? lane_->info : services_.jobs->info(row);
}

void BatchConverter::setRowStatus(int row, const std::string& status) {
    if (services_.rowStatus) {
        services_.rowStatus(row, status);
    } else {
        services_.jobs->setStatus(row, status);
    }
}

void BatchConverter::warnOnce(const std::string& warning) {
    if (services_.warn && toldWarnings_.insert(warning).second) {
        services_.warn(warning);
    }
}

std::string BatchConverter::outputExtension(int format) {
    const bool listed = format >= 0 && format < static_cast<int>(kOutputFormats.size());
    return std::string(kOutputFormats[listed ? format : std::clamp(format, 0, 3)].extension);
}

void BatchConverter::closeComponents() {
    // A row that ended on an error may have left files open; what they held
    // is dropped, never published by a later Close.
    for (IAudioFile2* component : {services_.reader, services_.writer}) {
        if (component != nullptr) {
            try {
                if (component->IsOpen()) {
                    component->Active(false);
                    component->Active(true);
                }
            } catch (const Error&) {
            }
        }
    }
}

void BatchConverter::finishRun() {
    converting_ = false;
    closeComponents();
    progress(0);
    ClearTempFolder();
}

std::string replaceTitleExtension(const std::string& title, const std::string& extension) {
    const std::size_t dot = title.rfind('.');
    return (dot == std::string::npos ? title : title.substr(0, dot)) + extension;
}

namespace {

bool taken(const fs::path& file) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(file, ec));
}

}  // namespace

std::string BatchConverter::ChooseOutputFile(int row, const std::string& extension) {
    // A lane's first name was chosen when its row started, in row order.
    if (!reservedOutput_.empty()) {
        return std::exchange(reservedOutput_, std::string());
    }
    std::unique_lock<std::mutex> lock;
    if (claims_ != nullptr) {
        lock = std::unique_lock(claims_->mutex);
    }
    const auto free = [this](const fs::path& file) {
        if (taken(file)) {
            return false;
        }
        // Chosen by a row of this run that has not published yet.
        return claims_ == nullptr || claims_->names.insert(file.string()).second;
    };
    // A caption set by hand may hold what a file name cannot, a slash among them.
    std::string title = makeFileNameSafe(rowCaption(row));
    if (isUnusableFileTitle(title) || isUnusableFileTitle(replaceTitleExtension(title, ""))) {
        // Only dots would give a hidden file or a folder's name.
        title = fs::path(rowPath(row)).filename().string();
    }
    fs::path candidate = fs::path(outputFolder_) / replaceTitleExtension(title, extension);
    if (free(candidate)) {
        return candidate.string();
    }
    const std::size_t dot = title.find('.');
    const std::string stem = (dot == std::string::npos || dot == 0) ? title : title.substr(0, dot);
    // Past 100 the numbering goes on: an output never replaces a file.
    for (long n = 1; n <= nameLimit_; ++n) {
        candidate = fs::path(outputFolder_) /
                    replaceTitleExtension(stem + "_" + std::to_string(n), extension);
        if (free(candidate)) {
            return candidate.string();
        }
    }
    throw FileError("no free name for " + replaceTitleExtension(title, extension) + " in " +
                    outputFolder_);
}

void BatchConverter::ClearTempFolder() {
    // Only this run's own folder: other runs may be rendering beside it, and
    // files a user put into the shared folder are not ours.
    runFolder_.reset();
}

std::int64_t BatchConverter::fadeFrames(int seconds) const {
    IAudioFile2& reader = *services_.reader;
    const std::int64_t duration = reader.Duration();
    if (duration <= 0) {
        return 0;
    }
    return (static_cast<std::int64_t>(seconds) * 1000 * reader.Length() + duration / 2) / duration;
}

bool BatchConverter::openSource(const std::string& source, int row) {
    IAudioFile2& reader = *services_.reader;
    setRowStatus(row, kStatusConverting);
    if (reader.IsOpen()) {
        reader.Close();
    }
    // A Stop during the extraction: no output for this row.
    if (!converting_) {
        return false;
    }
    reader.Open(source, 0, 1);
    fadeOutFrames_ = fadeFrames(fades_.fadeOutSeconds);
    return true;
}

void BatchConverter::ConvertAudioFile(const std::string& source, int row) {
    IAudioFile2& reader = *services_.reader;
    IAudioFile2& writer = *services_.writer;

    if (!openSource(source, row)) {
        return;
    }
    // Every audio format has its own extension; anything else keeps the
    // nearest of the first four, as it always did.
    const std::string extension =
        outputExtension(outputFormat_ == kFormatRm ? kFormatOgg : outputFormat_);
    services_.applyEncoderSettings(outputFormat_);
    outputFile_ = ChooseOutputFile(row, extension);
    writer.SetInputFormat(reader.SampleRate(), reader.Channels());
    writer.SetInputBits(reader.BitsPerSample());
    writer.Create(outputFile_, 0);
    writer.SetInputFormat(reader.SampleRate(), reader.Channels());
    const std::int64_t blockSize =
        outputFormat_ == kFormatOgg ? std::int64_t{reader.Channels()} * reader.SampleRate() : 44100;
    PumpBlocks(blockSize, [&writer](SampleBlock& block) { writer.Write(block); });
    reader.Close();
    std::unique_ptr<AtomicFile> output = writer.CloseUnpublished();
    progress(0);
    // The row reads "Finish" only once its output is there under its name.
    publish(std::move(output), row, extension);
    rowDone(row);
}

void BatchConverter::rowDone(int row) {
    rowEnded_ = true;
    setRowStatus(row, cutShort_ ? kStatusStopped : kStatusFinish);
    if (services_.rowFinished) {
        services_.rowFinished(row, outputFile_);
    }
}

void BatchConverter::publish(std::unique_ptr<AtomicFile> output, int row,
                             const std::string& extension) {
    if (!output) {
        throw FileError(describe("Cannot write", outputFile_, "the output was not completed"));
    }
    // Tags go into a second unpublished file: the final name is never opened
    // for writing, so a link put there cannot lead the writing elsewhere.
    if (std::unique_ptr<AtomicFile> tagged = CopyTagsToOutput(*output, outputFile_, rowInfo(row))) {
        output = std::move(tagged);
    }
    if (beforePublish_) {
        beforePublish_(outputFile_);
    }
    // Another run may have taken the name while this one encoded: the next free one.
    while (!output->publishAs(outputFile_)) {
        outputFile_ = ChooseOutputFile(row, extension);
    }
}

void BatchConverter::PumpBlocks(std::int64_t defaultBlockSize,
                                const std::function<void(SampleBlock&)>& sink) {
    IAudioFile2& reader = *services_.reader;
    IAudioTransform2& transform = *services_.transform;
    const std::int64_t length = reader.Length();
    std::int64_t done = 0;
    cutShort_ = false;
    for (;;) {
        pump();
        pump();
        if (!converting_) {
            cutShort_ = true;
            break;
        }
        // The switches may change between blocks; the lengths were taken when the source opened.
        const bool fadeIn = fades_.fadeIn && done == 0;
        const std::int64_t rest = length - done;
        const bool fadeOut = fades_.fadeOut && rest > 0 && rest <= fadeOutFrames_;
        std::int64_t size = defaultBlockSize;
        if (fadeIn) {
            size = fadeFrames(fades_.fadeInSeconds);
        }
        if (fadeOut) {
            size = rest;
        }
        size = std::clamp<std::int64_t>(size, 1, 0x7FFFFFFF);
        SampleBlock block = reader.Read(static_cast<int>(size));
        if (block.empty()) {
            break;
        }
        if (fadeIn) {
            transform.Fade(block, 0.0f, 100.0f);
        }
        if (fadeOut) {
            transform.Fade(block, 100.0f, 0.0f);
        }
        done += block.frames();
        if (length > 0) {
            const std::int64_t value =
                std::min(done, length) * (10000 - extractionShare_) / length + extractionShare_;
            progress(static_cast<int>(value));
        }
        sink(block);
    }
}

std::unique_ptr<AtomicFile> BatchConverter::CopyTagsToOutput(AtomicFile& untagged,
                                                             const std::string& outputFile,
                                                             AudioFileinfo info) {
    const std::string ext = lowerExtension(outputFile);
    if (!isTaggedExtension(ext) || !services_.copyTags) {
        return nullptr;
    }
    // A container TagLib edits is tagged where it is: it has no name yet, so
    // nothing else sees it half done, and a copy would write it all twice.
    if (OtherFormatTags::writes(ext)) {
        services_.copyTags(untagged.fd(), untagged.fd(), outputFile, info);
        return nullptr;
    }
    auto tagged = std::make_unique<AtomicFile>(outputFile, AtomicFile::Mode::CreateNew);
    services_.copyTags(untagged.fd(), tagged->fd(), outputFile, info);
    return tagged;
}

}  // namespace varnel
