#include "convert/ConversionLane.h"

#include "settings/SettingsKeys.h"

namespace varnel {

ConversionLane::ConversionLane(const SettingsStore& settings, const std::string& commandLine)
    : settings_(settings), commandLineSource_(commandLine), copy_(settings.location()) {
    components_.reader.Active(true);
    components_.writer.Active(true);
    takeSettings();
}

void ConversionLane::takeSettings() {
    copy_ = CopiedSettings(settings_.location());
    for (const AnyKey& key : keys::kDialogKeys) {
        const std::string section(keySection(key));
        const std::string name(keyName(key));
        // A missing value stays missing: the readers then take the key's default.
        const std::string missing("\x01");
        const std::string text = settings_.readString(section, name, missing);
        if (text != missing) {
            copy_.writeString(section, name, text);
        }
    }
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
