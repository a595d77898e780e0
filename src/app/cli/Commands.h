#pragma once

#include <optional>
#include <string>
#include <vector>

#include "convert/OutputFormats.h"

namespace varnel::cli {

struct CommonOptions {
    std::string settingsFile;  // empty: the user's settings file
};

struct ConvertOptions {
    std::string format{kOutputFormats[kFormatMp3].name};
    std::string outputFolder;   // empty: the stored output folder
    std::optional<int> fadeIn;  // seconds; unset: the stored fade setting
    std::optional<int> fadeOut;
    std::vector<std::string> files;          // files and folders
    bool keepGoing = false;                  // go on after a failed row
    int jobs = 0;                            // rows converted at once; 0: one a processor
    std::optional<std::string> namePattern;  // unset: the stored pattern
    std::optional<std::string> existing;     // new, skip, replace-older; unset: stored
    bool recursive = false;                  // folders with their sub-folders
    bool dryRun = false;                     // show the outputs, convert nothing
    std::optional<std::string> replayGain;   // track, album, off; unset: the stored choice
    std::optional<std::string> normalise;    // LUFS (-40..-5) or off; unset: stored
    bool normaliseAlbum = false;             // one gain for each album's rows
    std::optional<double> ceiling;           // dBTP; unset: the stored ceiling
};

struct SyncOptions {
    std::string library;  // the source tree
    std::string mirror;   // the output tree
    std::string format{kOutputFormats[kFormatMp3].name};
    std::string namePattern{"{folder}/{filename}"};
    bool remove = false;  // remove outputs whose source is gone
    bool dryRun = false;
    bool keepGoing = false;
    int jobs = 0;
};

struct ListOptions {
    bool json = false;
    std::vector<std::string> files;
};

struct LoudnessOptions {
    bool json = false;
    bool samplePeak = false;  // the largest sample instead of the true peak
    bool recursive = false;
    std::vector<std::string> files;
};

struct ThemeOptions {
    std::string folder;
    std::string file;
};

// Each returns the program's exit status.
int runConvert(const CommonOptions& common, const ConvertOptions& options);
int runSync(const CommonOptions& common, const SyncOptions& options);
int runList(const CommonOptions& common, const ListOptions& options);
int runCodecs(const CommonOptions& common);
int runLoudness(const CommonOptions& common, const LoudnessOptions& options);
int runThemePack(const ThemeOptions& options);
int runThemeDump(const ThemeOptions& options);

}  // namespace varnel::cli
