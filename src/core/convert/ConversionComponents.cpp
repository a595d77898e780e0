#include "convert/ConversionComponents.h"

#include "convert/TagBridge.h"
#include "settings/EncoderSettings.h"
#include "settings/SettingsKeys.h"

namespace varnel {

BatchServices ConversionComponents::services(const SettingsStore& settings,
                                             const std::string& commandLine,
                                             std::function<void(const std::string&)> warn) {
    return BatchServices{
        .jobs = nullptr,
        .reader = &reader,
        .writer = &writer,
        .transform = &transform,
        .videoFile = &videoFile,
        .videoEdit = &videoEdit,
        .applyEncoderSettings =
            [this, &settings, &commandLine](int format) {
                ApplyEncoderSettings(format, settings, lame, writer, commandLine);
            },
        .rmCodecPosition = [&settings] { return settings.readInRange(keys::kRmCodec); },
        .copyTags =
            [warn](int sourceFd, int targetFd, const std::string& shownName,
                   const AudioFileinfo& info) {
                writeOutputTags(sourceFd, targetFd, shownName, info, warn);
            },
        .pump = nullptr,
        .showProgress = nullptr,
        .rowFinished = nullptr,
        .tempFolder = {},
        .warn = nullptr,
        .rowStatus = nullptr,
        .makeLane = nullptr,
    };
}

}  // namespace varnel
