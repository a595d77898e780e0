/*
 * Builds the converter's services from one set of components: pointers to its own members, lambdas
 * that read the encoder, RealMedia codec and loudness settings when they are called, and the tag
 * copier. The hooks for the job list, pump, progress, reports and lanes stay empty for the caller
 * to fill in.
 */
#include "convert/ConversionComponents.h"

#include "convert/LoudnessChoice.h"
#include "convert/TagBridge.h"
#include "settings/EncoderSettings.h"
#include "settings/SettingsKeys.h"

namespace varnel {

BatchServices ConversionComponents::services(const SettingsStore& settings,
                                             const std::string& commandLine) {
    return BatchServices{
        .jobs = nullptr,
        .reader = &reader,
        .writer = &writer,
        .transform = &transform,
        .videoFile = &videoFile,
        .videoEdit = &videoEdit,
        .applyEncoderSettings =
            [this, &settings, &commandLine](int format) {
                // The settings and the command line are read through references at each call, not
                // when the services are built.
                ApplyEncoderSettings(format, settings, lame, writer, commandLine);
            },
        .rmCodecPosition = [&settings] { return settings.readInRange(keys::kRmCodec); },
        .loudness = [&settings] { return readLoudnessChoice(settings); },
        .copyTags = &writeOutputTags,
        .pump = nullptr,
        .showProgress = nullptr,
        .showStep = nullptr,
        .rowFinished = nullptr,
        .tempFolder = {},
        .warn = nullptr,
        .rowStatus = nullptr,
        .rowLoudness = nullptr,
        .makeLane = nullptr,
    };
}

}  // namespace varnel
