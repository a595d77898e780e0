#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnel::cli {

struct CommonOptions {
    std::string settingsFile;  // empty: the user's settings file
};

struct ConvertOptions {
    std::string format = "mp3";
    std::string outputFolder;   // empty: the stored output folder
    std::optional<int> fadeIn;  // seconds; unset: the stored fade setting
    std::optional<int> fadeOut;
    std::vector<std::string> files;  // files and folders
    bool keepGoing = false;          // go on after a failed row
};

struct ListOptions {
    bool json = false;
    std::vector<std::string> files;
};

// Each returns the program's exit status.
int runConvert(const CommonOptions& common, const ConvertOptions& options);
int runList(const CommonOptions& common, const ListOptions& options);
int runCodecs(const CommonOptions& common);

}  // namespace varnel::cli
