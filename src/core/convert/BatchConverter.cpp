#include "convert/BatchConverter.h"

#include <algorithm>
#include <filesystem>

#include "joblist/JobList.h"
#include "joblist/JobTexts.h"
#include "media/IAudioFile2.h"
#include "media/IAudioTransform2.h"
#include "media/video/IVideoEdit.h"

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
    if (converting_ || services_.jobs->count() == 0) {
        return;
    }
    if (outputFolder_.empty()) {
        throw Error("No output folder is set: choose one before converting");
    }
    converting_ = true;
    std::error_code ec;
    // A folder that cannot be made shows up as an output that cannot be created.
    fs::create_directories(outputFolder_, ec);
    if (outputFolder_.back() != '/') {
        outputFolder_ += '/';
    }
    try {
        runRows();
    } catch (...) {
        // Even a failed run leaves the program idle with an empty temp folder.
        finishRun();
        throw;
    }
    finishRun();
}

void BatchConverter::runRows() {
    const int rows = services_.jobs->count();
    for (int i = 0; i < rows; ++i) {
        pump();
        if (!converting_) {
            break;
        }
        try {
            extractionShare_ = 0;
            services_.jobs->setStatus(i, kStatusConverting);
            std::string source = services_.jobs->row(i).path;
            if (!isAudioExtension(lowerExtension(source))) {
                source = ExtractSoundTrack(source, i);
            }
            if (outputFormat_ == kFormatRm) {
                ConvertToRealMedia(source, i);
            } else {
                ConvertAudioFile(source, i);
            }
        } catch (const ConversionError&) {
            throw;
        } catch (const Error& e) {
            throw ConversionError(i, e.what());
        }
    }
}

void BatchConverter::finishRun() {
    converting_ = false;
    // A run that ended on an error may have left files open.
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
    const std::string title = services_.jobs->row(row).caption;
    fs::path candidate = fs::path(outputFolder_) / replaceTitleExtension(title, extension);
    if (!taken(candidate)) {
        return candidate.string();
    }
    const std::size_t dot = title.find('.');
    const std::string stem = (dot == std::string::npos || dot == 0) ? title : title.substr(0, dot);
    // Past 100 the numbering goes on: an output never replaces a file.
    for (long n = 1;; ++n) {
        candidate = fs::path(outputFolder_) /
                    replaceTitleExtension(stem + "_" + std::to_string(n), extension);
        if (!taken(candidate)) {
            return candidate.string();
        }
    }
}

void BatchConverter::ClearTempFolder() {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(services_.tempFolder, ec), end; !ec && it != end;
         it.increment(ec)) {
        entries.push_back(it->path());
    }
    for (const fs::path& entry : entries) {
        pump();
        std::error_code ignored;
        if (!fs::is_directory(fs::symlink_status(entry, ignored))) {
            fs::remove(entry, ignored);
        }
    }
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
    services_.jobs->setStatus(row, kStatusConverting);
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
    static const char* const extensions[] = {".mp3", ".wav", ".wma", ".ogg"};
    IAudioFile2& reader = *services_.reader;
    IAudioFile2& writer = *services_.writer;

    if (!openSource(source, row)) {
        return;
    }
    const std::string extension = extensions[std::clamp(outputFormat_, 0, 3)];
    services_.applyEncoderSettings(outputFormat_);
    outputFile_ = ChooseOutputFile(row, extension);
    writer.SetInputFormat(reader.SampleRate(), reader.Channels());
    writer.Create(outputFile_, 0);
    writer.SetInputFormat(reader.SampleRate(), reader.Channels());
    const std::int64_t blockSize =
        outputFormat_ == kFormatOgg ? std::int64_t{reader.Channels()} * reader.SampleRate() : 44100;
    PumpBlocks(blockSize, [&writer](SampleBlock& block) { writer.Write(block); });
    reader.Close();
    writer.Close();
    progress(0);
    services_.jobs->setStatus(row, kStatusFinish);
    if (services_.rowFinished) {
        services_.rowFinished(row, outputFile_);
    }
    CopyTagsToOutput(outputFile_, services_.jobs->info(row));
}

void BatchConverter::PumpBlocks(std::int64_t defaultBlockSize,
                                const std::function<void(SampleBlock&)>& sink) {
    IAudioFile2& reader = *services_.reader;
    IAudioTransform2& transform = *services_.transform;
    const std::int64_t length = reader.Length();
    std::int64_t done = 0;
    for (;;) {
        pump();
        pump();
        if (!converting_) {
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

void BatchConverter::CopyTagsToOutput(const std::string& outputFile, AudioFileinfo info) {
    const std::string ext = lowerExtension(outputFile);
    if (isTaggedExtension(ext) && services_.copyTags) {
        services_.copyTags(outputFile, info);
    }
}

}  // namespace varnel
