#include "convert/ConversionSession.h"

#include "base/Paths.h"
#include "convert/ConversionLane.h"
#include "convert/TagBridge.h"
#include "media/MediaLog.h"
#include "settings/EncoderSettings.h"
#include "settings/SettingsKeys.h"

namespace varnel {

ConversionSession::ConversionSession(std::unique_ptr<SettingsStore> settings, Callbacks callbacks)
    : settings_(std::move(settings)),
      callbacks_(std::move(callbacks)),
      jobs_(JobListServices{
          .reader = &reader_,
          .videoDuration = [this](const std::string& path) { return videoEdit_.GetDuration(path); },
          .readTags = &readListTags,
          .inform = callbacks_.inform,
          .converting = [this] { return converter_.converting(); },
          .pump = [this] { pump(); },
      }),
      converter_(BatchServices{
          .jobs = &jobs_,
          .reader = &reader_,
          .writer = &writer_,
          .transform = &transform_,
          .videoFile = &videoFile_,
          .videoEdit = &videoEdit_,
          .applyEncoderSettings =
              [this](int format) {
                  ApplyEncoderSettings(format, *settings_, lame_, writer_, mp3CommandLine_);
              },
          .rmCodecPosition = [this] { return settings_->readInRange(keys::kRmCodec); },
          .copyTags = &writeOutputTags,
          .pump = [this] { pump(); },
          .showProgress = callbacks_.showProgress,
          .rowFinished = callbacks_.rowFinished,
          .tempFolder = tempFolder(),
          .warn = callbacks_.warn,
          .rowStatus = nullptr,
          .makeLane =
              [this] {
                  return std::make_unique<ConversionLane>(*settings_, mp3CommandLine_,
                                                          &writeOutputTags);
              },
      }) {
    settings_->setWarningSink(callbacks_.warn);
}

ConversionSession::~ConversionSession() = default;

void ConversionSession::pump() {
    // Events of a rendering are delivered here, on this thread.
    videoEdit_.deliverEvents();
    if (callbacks_.pump) {
        callbacks_.pump();
    }
}

int ConversionSession::storedJobs() const {
    const int jobs = settings_->readInRange(keys::kJobs);
    return jobs > 0 ? jobs : processorCount();
}

void ConversionSession::startUp() {
    media::silenceMediaLibraryLogs();
    reader_.Active(true);
    writer_.Active(true);
    converter_.setOutputFolder(settings_->read(keys::kMainPath));
    FadeSettings& fades = converter_.fades();
    fades.fadeIn = settings_->read(keys::kFadeIn);
    fades.fadeOut = settings_->read(keys::kFadeOut);
    fades.fadeInSeconds = settings_->readInRange(keys::kFadeInTime);
    fades.fadeOutSeconds = settings_->readInRange(keys::kFadeOutTime);
}

void ConversionSession::shutDown() {
    converter_.stopForClose();
    const FadeSettings& fades = converter_.fades();
    settings_->write(keys::kFadeIn, fades.fadeIn);
    settings_->write(keys::kFadeOut, fades.fadeOut);
    settings_->write(keys::kFadeInTime, fades.fadeInSeconds);
    settings_->write(keys::kFadeOutTime, fades.fadeOutSeconds);
}

}  // namespace varnel
