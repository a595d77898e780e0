#include "convert/ConversionLane.h"

#include "settings/EncoderSettings.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsKeys.h"

namespace varnel {

namespace {

// Settings copied from a file; its warnings name that file, as the file's own would.
class CopiedSettings : public MemorySettingsStore {
public:
    explicit CopiedSettings(std::string location) : location_(std::move(location)) {}
    std::string location() const override { return location_; }

private:
    std::string location_;
};

}  // namespace

ConversionLane::ConversionLane(const SettingsStore& settings, const std::string& commandLine,
                               BatchServices::CopyTags copyTags)
    : settings_(settings), commandLineSource_(commandLine), copyTags_(std::move(copyTags)) {
    reader_.Active(true);
    writer_.Active(true);
    takeSettings();
}

ConversionLane::~ConversionLane() = default;

void ConversionLane::takeSettings() {
    auto copy = std::make_unique<CopiedSettings>(settings_.location());
    for (const AnyKey& key : keys::kDialogKeys) {
        const std::string section(keySection(key));
        const std::string name(keyName(key));
        // A missing value stays missing: the readers then take the key's default.
        const std::string missing("\x01");
        const std::string text = settings_.readString(section, name, missing);
        if (text != missing) {
            copy->writeString(section, name, text);
        }
    }
    copy->setWarningSink([this](const std::string& warning) {
        if (warn_) {
            warn_(warning);
        }
    });
    copy_ = std::move(copy);
    commandLine_ = commandLineSource_;
}

BatchServices ConversionLane::services(std::function<void(const std::string&)> warn) {
    warn_ = warn;
    return BatchServices{
        .jobs = nullptr,
        .reader = &reader_,
        .writer = &writer_,
        .transform = &transform_,
        .videoFile = &videoFile_,
        .videoEdit = &videoEdit_,
        .applyEncoderSettings =
            [this](int format) {
                ApplyEncoderSettings(format, *copy_, lame_, writer_, commandLine_);
            },
        .rmCodecPosition = [this] { return copy_->readInRange(keys::kRmCodec); },
        .copyTags = copyTags_,
        .pump = nullptr,
        .showProgress = nullptr,
        .rowFinished = nullptr,
        .tempFolder = {},
        .warn = std::move(warn),
        .rowStatus = nullptr,
        .makeLane = nullptr,
    };
}

}  // namespace varnel
