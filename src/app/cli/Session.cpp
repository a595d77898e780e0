#include "cli/Session.h"

#include <filesystem>

#include "settings/FileSettingsStore.h"

namespace fs = std::filesystem;

namespace varnel::cli {

std::unique_ptr<ConversionSession> openSession(const CommonOptions& common,
                                               ConversionSession::Callbacks callbacks) {
    auto store = common.settingsFile.empty()
                     ? std::make_unique<FileSettingsStore>()
                     : std::make_unique<FileSettingsStore>(fs::path(common.settingsFile));
    auto session = std::make_unique<ConversionSession>(std::move(store), std::move(callbacks));
    session->startUp();
    return session;
}

void addArguments(JobList& jobs, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        std::error_code ec;
        if (fs::is_directory(argument, ec)) {
            jobs.addFolder(argument);
        } else {
            jobs.addFiles({argument});
        }
    }
}

}  // namespace varnel::cli
