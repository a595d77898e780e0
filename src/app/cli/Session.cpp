#include "cli/Session.h"

#include <cstdio>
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

void addArguments(JobList& jobs, const std::vector<std::string>& arguments,
                  const std::function<void(const std::string&)>& inform) {
    for (const std::string& argument : arguments) {
        std::error_code ec;
        if (fs::is_directory(argument, ec)) {
            const int before = jobs.count();
            jobs.addFolder(argument);
            if (jobs.count() == before && inform) {
                inform("no files to convert in " + argument);
            }
        } else {
            jobs.addFiles({argument});
        }
    }
}

std::string lineSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20 || u == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

}  // namespace varnel::cli
