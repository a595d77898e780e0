/*
 * Shared support for the conversion tests. entriesOf lists a folder's names in sorted order.
 * ConvertFixture builds a ConversionSession on in-memory settings with its cache under the test
 * folder. Its callbacks record messages, progress values and warnings, and they forward pump and
 * progress to optional hooks that a test sets before converting. The constructor needs a fixed
 * order: set the environment, create the session, call startUp, then set the output folder.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "convert/ConversionSession.h"
#include "settings/MemorySettingsStore.h"

namespace varnel::test {

// The names in a folder, sorted: outputs, hidden temporaries, run folders.
inline std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // The error_code overloads avoid throwing. A missing or unreadable folder gives an empty list,
    // and iteration stops at the first error.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // Sorting makes comparisons independent of the order the directory returns.
    std::sort(names.begin(), names.end());
    return names;
}

// A session on settings in memory, with its temp folder in a test folder and a
// pump that the test can hook into.
struct ConvertFixture {
    TempDir dir;
    std::vector<std::string> messages;
    std::vector<int> progress;
    std::vector<std::string> warnings;
    std::function<void()> onPump;
    std::function<void(int)> onProgress;
    std::unique_ptr<ConversionSession> session;

    // The default uses empty ini text; the delegating constructor does the real setup.
    explicit ConvertFixture(const std::string& iniText = "")
        : ConvertFixture(std::make_unique<MemorySettingsStore>(iniText)) {}

    explicit ConvertFixture(std::unique_ptr<SettingsStore> settings) {
        ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        session = std::make_unique<ConversionSession>(
            std::move(settings), ConversionSession::Callbacks{
                                     [this] {
                                         if (onPump) {
                                             onPump();
                                         }
                                     },
                                     [this](const std::string& text) { messages.push_back(text); },
                                     [this](int value) {
                                         // The value is recorded before the hook runs, so a test
                                         // that stops on it still sees the value in progress.
                                         progress.push_back(value);
                                         if (onProgress) {
                                             onProgress(value);
                                         }
                                     },
                                     nullptr,
                                     [this](const std::string& text) { warnings.push_back(text); },
                                 });
        session->startUp();
        session->converter().setOutputFolder((dir / "out").string());
    }

    JobList& jobs() { return session->jobs(); }
    BatchConverter& converter() { return session->converter(); }
    std::filesystem::path out(const std::string& name) const { return dir / "out" / name; }
    std::filesystem::path temp() const { return dir / "cache" / "Varnel" / "temp"; }

    void convertTo(int format) {
        // The format is captured by value, so the source stays valid after convertTo returns.
        converter().setFormatSource([format] { return format; });
        converter().ConvertAll();
    }
};

}  // namespace varnel::test
