/*
 * Owns the settings store, one set of media components, the job list and the converter, and wires
 * them together. Members are built in declaration order, so jobs_ can use components_ and
 * callbacks_, and converter_ can take the services that point to jobs_. startUp activates the
 * components and loads the output folder, the fades and the naming. The converter asks for the
 * naming at each batch through naming(). shutDown stops the converter and writes the fades back
 * together with the caller's own entries.
 */
#include "convert/ConversionSession.h"

#include "base/Paths.h"
#include "convert/ConversionLane.h"
#include "convert/TagBridge.h"
#include "media/MediaLog.h"
#include "settings/SettingsKeys.h"

namespace varnel {

ConversionSession::ConversionSession(std::unique_ptr<SettingsStore> settings, Callbacks callbacks)
    : settings_(std::move(settings)),
      callbacks_(std::move(callbacks)),
      jobs_(JobListServices{
          .reader = &components_.reader,
          .videoDuration =
              [this](const std::string& path) { return components_.videoEdit.GetDuration(path); },
          .readTags =
              [this](const std::string& path) {
                  // Reads the cover-files setting again at each call on the list's own thread.
                  return readListTags(path, settings_->read(keys::kCoverFiles));
              },
          .inform = callbacks_.inform,
          // Until the batch has returned: rows still ending after a Stop report by row number.
          .converting = [this] { return converter_.running(); },
          .pump = [this] { pump(); },
          .warn = callbacks_.warn,
          .workers = [this] { return storedJobs(); },
          .makeProbe =
              [this] {
                  // The setting is read here, on the list's thread, once a worker.
                  const bool coverFiles = settings_->read(keys::kCoverFiles);
                  // Each worker gets a reader of its own, separate from components_.reader, so it
                  // can read files while a batch uses the session's reader.
                  auto reader = std::make_unique<TAudioFile2>();
                  reader->Active(true);
                  return WorkerProbe{std::move(reader), [coverFiles](const std::string& path) {
                                         return readListTags(path, coverFiles);
                                     }};
              },
      }),
      converter_(batchServices()) {
    settings_->setWarningSink(callbacks_.warn);
    // naming() throws the error kept by reloadNaming, so a pattern that cannot be used stops the
    // batch that asks for it.
    converter_.setNamingSource([this] { return naming(); });
}

ConversionSession::~ConversionSession() = default;

BatchServices ConversionSession::batchServices() {
    // The services hold references to *settings_ and mp3CommandLine_, so a later setMp3CommandLine
    // applies to the rows that follow.
    BatchServices services = components_.services(*settings_, mp3CommandLine_);
    services.jobs = &jobs_;
    services.pump = [this] { pump(); };
    services.showProgress = callbacks_.showProgress;
    services.showStep = callbacks_.showStep;
    services.rowFinished = callbacks_.rowFinished;
    // Taken once, when the converter is built.
    services.tempFolder = tempFolder();
    services.warn = callbacks_.warn;
    services.makeLane = [this] {
        // Each lane reads the same store and command-line string, and copies them when its
        // takeSettings runs.
        return std::make_unique<ConversionLane>(*settings_, mp3CommandLine_);
    };
    return services;
}

void ConversionSession::pump() {
    // Events of a rendering are delivered here, on this thread.
    components_.videoEdit.deliverEvents();
    if (callbacks_.pump) {
        callbacks_.pump();
    }
}

int ConversionSession::storedJobs() const {
    const int jobs = settings_->readInRange(keys::kJobs);
    // A stored value of 0 or less means one job per processor.
    return jobs > 0 ? jobs : processorCount();
}

OutputNaming ConversionSession::naming() const {
    if (namingError_) {
        // The error kept from the last reload is thrown again at each call until a reload
        // succeeds.
        throw Error(*namingError_);
    }
    return naming_;
}

std::optional<std::string> ConversionSession::reloadNaming() {
    try {
        OutputNaming naming;
        naming.pattern = NamePattern(settings_->read(keys::kNamePattern));
        naming.existing = static_cast<ExistingPolicy>(settings_->readInRange(keys::kExisting));
        // naming_ is replaced only when both reads succeed; after a failure the earlier naming
        // stays, but naming() throws.
        naming_ = std::move(naming);
        namingError_.reset();
    } catch (const FileError& e) {
        // A FileError's message already names its file, and other errors get the settings location
        // in front.
        namingError_ = e.what();
    } catch (const Error& e) {
        namingError_ = settings_->location() + ": " + e.what();
    }
    return namingError_;
}

void ConversionSession::startUp() {
    media::silenceMediaLibraryLogs();
    components_.reader.Active(true);
    components_.writer.Active(true);
    // The output folder and fades are taken here, so startUp must run before the first batch.
    converter_.setOutputFolder(settings_->read(keys::kMainPath));
    FadeSettings& fades = converter_.fades();
    fades.fadeIn = settings_->read(keys::kFadeIn);
    fades.fadeOut = settings_->read(keys::kFadeOut);
    fades.fadeInSeconds = settings_->readInRange(keys::kFadeInTime);
    fades.fadeOutSeconds = settings_->readInRange(keys::kFadeOutTime);
    reloadNaming();
}

void ConversionSession::shutDown(SettingsBatch batch) {
    // Stopping comes first, so the fades written are the ones the converter holds after it stops.
    converter_.stopForClose();
    const FadeSettings& fades = converter_.fades();
    // One rewrite: all are stored, or none and the file stays as it was.
    batch.write(keys::kFadeIn, fades.fadeIn);
    batch.write(keys::kFadeOut, fades.fadeOut);
    batch.write(keys::kFadeInTime, fades.fadeInSeconds);
    batch.write(keys::kFadeOutTime, fades.fadeOutSeconds);
    settings_->writeAll(batch);
}

}  // namespace varnel
