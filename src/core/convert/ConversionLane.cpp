/*
 * Gives a lane its own copy of the settings text and of the MP3 options, refreshed by
 * takeSettings, and builds the lane's services over that copy.
 */
#include "convert/ConversionLane.h"

namespace varnel {

ConversionLane::ConversionLane(const SettingsStore& settings, const std::string& commandLine)
    : settings_(settings), commandLineSource_(commandLine), copy_(settings.location(), {}) {
    components_.reader.Active(true);
    components_.writer.Active(true);
    takeSettings();
}

void ConversionLane::takeSettings() {
    // One read of the whole file, not one for each key.
    copy_ = CopiedSettings(settings_.location(), settings_.text());
    // warn_ is read when a warning arrives, so warnings go to the callback passed to the latest
    // services call.
    copy_.setWarningSink([this](const std::string& warning) {
        if (warn_) {
            warn_(warning);
        }
    });
    commandLine_ = commandLineSource_;
}

BatchServices ConversionLane::services(std::function<void(const std::string&)> warn) {
    warn_ = warn;
    BatchServices services = components_.services(copy_, commandLine_);
    services.warn = std::move(warn);
    return services;
}

}  // namespace varnel
