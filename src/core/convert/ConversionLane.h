#pragma once

#include <functional>
#include <string>

#include "convert/BatchConverter.h"
#include "convert/ConversionComponents.h"
#include "settings/MemorySettingsStore.h"

namespace varnel {

// One lane of a parallel run: media components of its own, so that its row
// shares nothing with the rows beside it. The encoder settings are copied from
// the settings file when its row starts; the lane's thread reads only that copy.
class ConversionLane {
public:
    // commandLine: the extra MP3 encoder options, read at every takeSettings.
    ConversionLane(const SettingsStore& settings, const std::string& commandLine);
    ConversionLane(const ConversionLane&) = delete;
    ConversionLane& operator=(const ConversionLane&) = delete;

    // On the coordinating thread, before the lane's next row: the settings as
    // they are now, so that a change saved during a run applies from the next row on.
    void takeSettings();

    // The services for the lane's converter; warn receives what the copied
    // settings could not use.
    BatchServices services(std::function<void(const std::string&)> warn);

private:
    // Settings copied from a file; its warnings name that file, as the file's own would.
    class CopiedSettings : public MemorySettingsStore {
    public:
        CopiedSettings(std::string location, std::string_view text)
            : MemorySettingsStore(text), location_(std::move(location)) {}
        std::string location() const override { return location_; }

    private:
        std::string location_;
    };

    const SettingsStore& settings_;
    const std::string& commandLineSource_;
    std::string commandLine_;
    CopiedSettings copy_;
    std::function<void(const std::string&)> warn_;
    ConversionComponents components_;
};

}  // namespace varnel
