#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/Pump.h"
#include "convert/BatchConverter.h"
#include "convert/ConversionComponents.h"
#include "joblist/JobList.h"
#include "settings/SettingsStore.h"

namespace varnel {

// Everything a batch needs, wired together: the settings file, the media
// components, the job list and the conversion driver. The main window and the
// command line each hold one; they hand in how to pump, inform and show progress.
class ConversionSession {
public:
    struct Callbacks {
        Pump pump;
        std::function<void(const std::string&)> inform;
        std::function<void(int)> showProgress;
        std::function<void(int row, const std::string& outputFile)> rowFinished;
        // A stored setting could not be used as it is; the run goes on with
        // the value the message names.
        std::function<void(const std::string&)> warn;
        // What the run does after its rows (BatchServices::showStep).
        std::function<void(const std::string&)> showStep = nullptr;
    };

    ConversionSession(std::unique_ptr<SettingsStore> settings, Callbacks callbacks);
    ~ConversionSession();
    ConversionSession(const ConversionSession&) = delete;
    ConversionSession& operator=(const ConversionSession&) = delete;

    // Readies the components and takes the output folder and fades from the settings.
    void startUp();
    // Stops a running batch at its next check and saves the fade settings,
    // with the caller's own values (the window's place) in the same rewrite.
    void shutDown(SettingsBatch batch = {});

    SettingsStore& settings() { return *settings_; }
    JobList& jobs() { return jobs_; }
    BatchConverter& converter() { return converter_; }
    TVideoFile& videoFile() { return components_.videoFile; }
    TVideoEdit& videoEdit() { return components_.videoEdit; }

    // How many rows a batch converts at once, as stored: one a processor unless set.
    int storedJobs() const;
    // Takes the stored name pattern and taken-name choice for the next
    // batches: at start-up and after the settings were changed. A pattern
    // that cannot be used is reported by the next ConvertAll, naming the
    // settings file, and by the result here.
    std::optional<std::string> reloadNaming();
    // The naming taken last; Error when the stored pattern cannot be used.
    OutputNaming naming() const;

    // The extra MP3 encoder options typed in the settings dialog.
    void setMp3CommandLine(std::string text) { mp3CommandLine_ = std::move(text); }

private:
    void pump();
    BatchServices batchServices();

    std::unique_ptr<SettingsStore> settings_;
    Callbacks callbacks_;
    std::string mp3CommandLine_;
    OutputNaming naming_;
    std::optional<std::string> namingError_;

    ConversionComponents components_;

    JobList jobs_;
    BatchConverter converter_;
};

}  // namespace varnel
