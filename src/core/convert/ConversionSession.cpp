#include "convert/ConversionSession.h"

#include "base/Paths.h"
#include "convert/TagBridge.h"
#include "media/MediaLog.h"
#include "settings/EncoderSettings.h"
#include "settings/SettingsKeys.h"

namespace varnel {

ConversionSession::ConversionSession(std::unique_ptr<SettingsStore> settings, Callbacks callbacks)
    : settings_(std::move(settings)),
      callbacks_(std::move(callbacks)),
      jobs_(JobListServices{
          &reader_,
          [this](const std::string& path) { return videoEdit_.GetDuration(path); },
          &readListTags,
          callbacks_.inform,
          [this] { return converter_.converting(); },
          [this] { pump(); },
      }),
      converter_(BatchServices{
          &jobs_,
          &reader_,
          &writer_,
          &transform_,
          &videoFile_,
          &videoEdit_,
          [this](int format) {
              ApplyEncoderSettings(format, *settings_, lame_, writer_, mp3CommandLine_);
          },
          [this] { return settings_->readInRange(keys::kRmCodec); },
          &writeOutputTags,
          [this] { pump(); },
          callbacks_.showProgress,
          callbacks_.rowFinished,
          tempFolder(),
          callbacks_.warn,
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
