#include "convert/BatchConverter.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <sys/stat.h>

#include "base/AtomicFile.h"
#include "base/RunFolder.h"
#include "convert/ParallelRun.h"
#include "joblist/JobList.h"
#include "joblist/JobTexts.h"
#include "media/IAudioFile2.h"
#include "media/IAudioTransform2.h"
#include "media/LoudnessMeter.h"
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
    if (namingSource_) {
        naming_ = namingSource_();
    }
    prepareOutputFolder();
    sources_.clear();
    if (naming_.existing == ExistingPolicy::ReplaceOlder) {
        collectSources();
    }
    running_ = true;
    converting_ = true;
    failures_.clear();
    runRows_ = rowsToConvert();
    // Until the run reaches a row it shows nothing of an earlier run.
    services_.jobs->setStatuses(runRows_, kStatusUnconvert);
    const auto started = std::chrono::steady_clock::now();
    // Leftovers of runs that were killed: their working folders, and the
    // named temporary outputs of file systems without unnamed files.
    removeAbandonedRunFolders(services_.tempFolder);
    removeAbandonedTemporaries(outputFolder_);
    albums_.clear();
    try {
        measureAlbums();
        if (jobs_ > 1 && services_.makeLane) {
            ParallelRun(*this).run();
        } else {
            runRows();
        }
        writeAlbumGains();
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
        const std::string& status = jobs.row(row).status;
        // A row whose file has gone has nothing to convert.
        if (status != kStatusMissing && (!skipFinished_ || status != kStatusFinish)) {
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
        if (!lane_) {
            // A lane's row was decided on when it started.
            const ExistingDecision decision = decideExisting(i, outputExtension(outputFormat_));
            if (decision.skip) {
                setRowStatus(i, kStatusSkipped);
                return std::nullopt;
            }
            replaceTarget_ = decision.replace;
        }
        extractionShare_ = 0;
        progressEnd_ = 10000;
        gain_ = 1.0f;
        setRowStatus(i, kStatusConverting);
        std::string source = rowPath(i);
        if (!isAudioExtension(lowerExtension(source))) {
            const std::string rendered = renderedSound(i);
            source = rendered.empty() ? ExtractSoundTrack(source, i) : rendered;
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
    loudness_ = lane.loudness;
    outputFolder_ = lane.outputFolder;
    reservedOutput_ = lane.outputFile;
    claims_ = lane.claims;
    beforePublish_ = lane.beforePublish;
    nameLimit_ = lane.nameLimit;
    naming_ = lane.naming;
    replaceTarget_ = lane.replaceTarget;
    converting_ = true;
    lane_ = std::move(lane);
}

const std::string& BatchConverter::rowCaption(int row) const {
    return lane_ ? lane_->caption : services_.jobs->row(row).caption;
}

const std::string& BatchConverter::rowPath(int row) const {
    return lane_ ? lane_->path : services_.jobs->row(row).path;
}

std::string BatchConverter::rowAddedFrom(int row) const {
    return lane_ ? lane_->addedFrom : services_.jobs->row(row).addedFrom;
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

void BatchConverter::showRowLoudness(int row, std::optional<double> lufs) {
    // An output kept back (an older one stays in its place) has no loudness to show.
    if (!lufs || outputFile_.empty()) {
        return;
    }
    if (services_.rowLoudness) {
        services_.rowLoudness(row, static_cast<float>(*lufs));
    } else {
        services_.jobs->setLoudness(row, static_cast<float>(*lufs));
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

bool isInside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

bool newer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A caption set by hand may hold what a file name cannot, a slash among them;
// only dots would give a hidden file or a folder's name.
std::string plainTitle(const std::string& caption, const std::string& path) {
    std::string title = makeFileNameSafe(caption);
    if (isUnusableFileTitle(title) || isUnusableFileTitle(replaceTitleExtension(title, ""))) {
        title = fs::path(path).filename().string();
    }
    return title;
}

}  // namespace

std::vector<std::string> BatchConverter::patternParts(int row, std::size_t suffixBytes) const {
    const NameSource source{&rowInfo(row), rowCaption(row), rowPath(row), rowAddedFrom(row)};
    return naming_.pattern.expand(source, suffixBytes);
}

fs::path BatchConverter::plannedOutputFile(int row, const std::string& extension) const {
    if (naming_.pattern.isPlainTitle()) {
        return fs::path(outputFolder_) /
               replaceTitleExtension(plainTitle(rowCaption(row), rowPath(row)), extension);
    }
    const std::vector<std::string> parts =
        patternParts(row, extension.size() + 1 + std::to_string(nameLimit_).size());
    fs::path file = outputFolder_;
    for (const std::string& part : parts) {
        file /= part;
    }
    file += extension;
    // Built from parts that cannot leave it; checked all the same.
    if (!isInside(file, outputFolder_)) {
        throw FileError(describe("Cannot write", file, "it is outside the output folder"));
    }
    return file;
}

void BatchConverter::makeOutputFolders(const fs::path& folder) const {
    const fs::path base = fs::path(outputFolder_).lexically_normal();
    fs::path at = base;
    for (const fs::path& part : folder.lexically_normal().lexically_relative(base)) {
        if (part.empty() || part == ".") {
            continue;
        }
        at /= part;
        if (::mkdir(at.c_str(), 0777) != 0 && errno != EEXIST) {
            throw FileError(at, "cannot create the folder: " + errnoText(errno));
        }
        struct stat status {};
        if (::stat(at.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            throw FileError(at, "cannot create the folder: a file of that name is there");
        }
    }
    // A link among the folders may lead anywhere; outputs go below the output folder only.
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec || (real != fs::canonical(base, ec) && !isInside(real, fs::canonical(base, ec)))) {
        throw FileError(folder, "a link leads it outside the output folder " + outputFolder_);
    }
}

void BatchConverter::collectSources() {
    for (int row = 0; row < services_.jobs->count(); ++row) {
        struct stat status {};
        if (::stat(services_.jobs->row(row).path.c_str(), &status) == 0) {
            sources_.emplace(status.st_dev, status.st_ino);
        }
    }
}

ExistingDecision BatchConverter::decideExisting(int row, const std::string& extension) {
    if (naming_.existing == ExistingPolicy::New) {
        return {};
    }
    const fs::path target = plannedOutputFile(row, extension);
    std::unique_lock<std::mutex> lock;
    if (claims_ != nullptr) {
        lock = std::unique_lock(claims_->mutex);
        // Another row of this run writes it.
        if (claims_->names.count(target.string()) != 0) {
            return {true, {}};
        }
    }
    struct stat output {};
    if (::lstat(target.c_str(), &output) != 0) {
        return {};
    }
    if (naming_.existing == ExistingPolicy::Skip) {
        return {true, {}};
    }
    if (sources_.count({output.st_dev, output.st_ino}) != 0) {
        throw FileError(describe("Cannot replace", target, "it is a source of this run"));
    }
    if (!S_ISREG(output.st_mode)) {
        throw FileError(describe("Cannot replace", target, "not a regular file"));
    }
    struct stat source {};
    if (::stat(rowPath(row).c_str(), &source) != 0) {
        throw FileError(describe("Cannot open", rowPath(row), errnoText(errno)));
    }
    if (!newer(source.st_mtim, output.st_mtim)) {
        return {true, {}};
    }
    if (claims_ != nullptr) {
        claims_->names.insert(target.string());
    }
    return {false, target.string()};
}

BatchConverter::RowPlan BatchConverter::planRow(int row, int format, const OutputNaming& naming) {
    if (running_) {
        throw Error("internal error: a plan is made before a run, not during one");
    }
    const OutputNaming saved = std::exchange(naming_, naming);
    RowPlan plan;
    try {
        const std::string extension = outputExtension(format);
        plan.outputFile = plannedOutputFile(row, extension).string();
        if (naming.existing == ExistingPolicy::ReplaceOlder && sources_.empty()) {
            collectSources();
        }
        const ExistingDecision decision = decideExisting(row, extension);
        if (decision.skip) {
            plan.action = "skip";
        } else if (!decision.replace.empty()) {
            plan.action = "replace";
        } else if (naming.existing == ExistingPolicy::New && taken(plan.outputFile)) {
            plan.action = "taken: a new name";
        }
    } catch (const Error& e) {
        plan.action = e.what();
    }
    naming_ = saved;
    return plan;
}

std::string BatchConverter::ChooseOutputFile(int row, const std::string& extension) {
    // A lane's first name was chosen when its row started, in row order.
    if (!reservedOutput_.empty()) {
        return std::exchange(reservedOutput_, std::string());
    }
    if (!replaceTarget_.empty()) {
        return replaceTarget_;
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
    fs::path candidate = plannedOutputFile(row, extension);
    const fs::path folder = candidate.parent_path();
    std::string stem;
    if (naming_.pattern.isPlainTitle()) {
        const std::string title = plainTitle(rowCaption(row), rowPath(row));
        const std::size_t dot = title.find('.');
        stem = (dot == std::string::npos || dot == 0) ? title : title.substr(0, dot);
    } else {
        makeOutputFolders(folder);
        stem = candidate.stem().string();
    }
    if (free(candidate)) {
        return candidate.string();
    }
    // Past 100 the numbering goes on: an output never replaces a file.
    for (long n = 1; n <= nameLimit_; ++n) {
        const std::string numbered = stem + "_" + std::to_string(n);
        candidate =
            folder / (naming_.pattern.isPlainTitle() ? replaceTitleExtension(numbered, extension)
                                                     : numbered + extension);
        if (free(candidate)) {
            return candidate.string();
        }
    }
    throw FileError("no free name for " + plannedOutputFile(row, extension).filename().string() +
                    " in " + (naming_.pattern.isPlainTitle() ? outputFolder_ : folder.string()));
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
    // The samples the writer encodes, after the fades, are measured as it
    // goes: the tags describe the output as it is, in its own channels.
    const LoudnessChoice loudness = loudnessChoice();
    const bool measured = loudness.tags != GainTags::Off && isTaggedExtension(extension);
    // A row of an album keeps its meter to the run's end: one of fixed size.
    const bool album =
        measured && loudness.tags == GainTags::Album && !albumKey(rowInfo(row)).empty();
    writer.SetLoudnessMeasure(measured ? std::optional(loudness.peak) : std::nullopt,
                              album ? media::BlockHistory::Fixed : media::BlockHistory::Exact);
    const std::int64_t blockSize = blockSizeFor(outputFormat_);
    if (!prepareGain(
            row, source, blockSize, [&] { return writer.EncodedFormat(outputFile_); }, loudness)) {
        return;
    }
    writer.Create(outputFile_, 0);
    writer.SetInputFormat(reader.SampleRate(), reader.Channels());
    PumpBlocks(blockSize, [&writer](SampleBlock& block) { writer.Write(block); });
    reader.Close();
    std::unique_ptr<AtomicFile> output = writer.CloseUnpublished();
    rowUserTexts_.clear();
    std::optional<media::LoudnessMeter> meter;
    std::optional<double> lufs;
    if (measured) {
        meter = writer.TakeOutputMeter();
        if (meter) {
            const media::Loudness values = meter->result();
            rowUserTexts_ = gainTexts(extension, values, false);
            lufs = values.integrated;
        }
    }
    AudioFileinfo published = rowInfo(row);
    published.UserTexts = rowUserTexts_;
    progress(0);
    // The row reads "Finish" only once its output is there under its name.
    publish(std::move(output), row, extension);
    showRowLoudness(row, lufs);
    if (album && meter && !cutShort_ && !outputFile_.empty()) {
        keepForAlbum(row, std::move(*meter), std::move(published));
    }
    rowDone(row);
}

void BatchConverter::rowDone(int row) {
    rowEnded_ = true;
    setRowStatus(row, cutShort_ ? kStatusStopped : kStatusFinish);
    if (services_.rowFinished && !outputFile_.empty()) {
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
    AudioFileinfo info = rowInfo(row);
    info.UserTexts = std::move(rowUserTexts_);
    rowUserTexts_.clear();
    if (std::unique_ptr<AtomicFile> tagged =
            CopyTagsToOutput(*output, outputFile_, std::move(info))) {
        output = std::move(tagged);
    }
    if (beforePublish_) {
        beforePublish_(outputFile_);
    }
    if (!replaceTarget_.empty() && outputFile_ == replaceTarget_) {
        // A whole older output is worth more than a cut newer one.
        if (cutShort_) {
            output->discard();
            outputFile_.clear();
            return;
        }
        output->replaceAs(outputFile_);
        return;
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
        if (gain_ != 1.0f) {
            for (float& sample : block.samples) {
                sample *= gain_;
            }
        }
        done += block.frames();
        if (length > 0) {
            const std::int64_t value =
                std::min(done, length) * (progressEnd_ - extractionShare_) / length +
                extractionShare_;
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
