#pragma once

#include <functional>
#include <memory>
#include <string>

#include "convert/BatchConverter.h"
#include "media/TAudioFile2.h"
#include "media/TAudioFile2LameEnc.h"
#include "media/TAudioTransform2.h"
#include "media/video/TVideoEdit.h"
#include "media/video/TVideoFile.h"
#include "settings/SettingsStore.h"

namespace varnel {

class MemorySettingsStore;

// One lane of a parallel run: a reader, writer, encoder, transform and video
// components of its own, so that its row shares nothing with the rows beside it.
// The encoder settings are copied from the settings file when its row starts;
// the lane's thread reads only that copy.
class ConversionLane {
public:
    // commandLine: the extra MP3 encoder options, read at every takeSettings.
    ConversionLane(const SettingsStore& settings, const std::string& commandLine,
                   BatchServices::CopyTags copyTags);
    ~ConversionLane();
    ConversionLane(const ConversionLane&) = delete;
    ConversionLane& operator=(const ConversionLane&) = delete;

    // On the coordinating thread, before the lane's next row: the settings as
    // they are now, so that a change saved during a run applies from the next row on.
    void takeSettings();

    // The components and settings services for the lane's converter; warn
    // receives what the copied settings could not use.
    BatchServices services(std::function<void(const std::string&)> warn);

private:
    const SettingsStore& settings_;
    const std::string& commandLineSource_;
    BatchServices::CopyTags copyTags_;
    std::string commandLine_;
    std::unique_ptr<MemorySettingsStore> copy_;
    std::function<void(const std::string&)> warn_;

    TAudioFile2 reader_;
    TAudioFile2 writer_;
    TAudioFile2LameEnc lame_;
    TAudioTransform2 transform_;
    TVideoFile videoFile_;
    TVideoEdit videoEdit_;
};

}  // namespace varnel
