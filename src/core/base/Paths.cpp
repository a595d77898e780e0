/*
 * Derives the program's folders from the environment. An XDG variable with an absolute value
 * replaces its usual default under the home folder, and each result gets a "Varnel" folder of its
 * own. The home folder comes from HOME, then the password entry, then "/". The music folder is
 * asked of the xdg-user-dir tool, with ~/Music as fallback; the data folder comes from
 * VARNEL_DATA_DIR or a share/varnel folder near the running program. None of these functions
 * creates a folder.
 */
#include "base/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

namespace varnel {
namespace {

// For example XDG_CONFIG_HOME=cfg, a relative value, gives the fallback.
fs::path fromEnvironment(const char* name, const fs::path& fallback) {
    const char* value = std::getenv(name);
    // The XDG rules ignore a relative path as if it were unset.
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    return fallback;
}

}  // namespace

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

fs::path configFolder() {
    return fromEnvironment("XDG_CONFIG_HOME", homeFolder() / ".config") / "Varnel";
}

fs::path settingsFilePath() {
    return configFolder() / "Varnel.ini";
}

fs::path stateFolder() {
    return fromEnvironment("XDG_STATE_HOME", homeFolder() / ".local" / "state") / "Varnel";
}

fs::path tempFolder() {
    return fromEnvironment("XDG_CACHE_HOME", homeFolder() / ".cache") / "Varnel" / "temp";
}

fs::path musicFolder() {
    std::string answer;
    // When the tool cannot be started or prints nothing, answer stays empty and the fallback is
    // used.
    if (FILE* pipe = ::popen("xdg-user-dir MUSIC 2>/dev/null", "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            answer += buffer;
        }
        ::pclose(pipe);
    }
    // The trailing newline of the tool's output is stripped before the answer is compared.
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
        answer.pop_back();
    }
    // xdg-user-dir answers the home folder itself when no music folder is set.
    if (!answer.empty() && answer[0] == '/' && fs::path(answer) != homeFolder()) {
        return answer;
    }
    return homeFolder() / "Music";
}

fs::path dataFolder() {
    if (const char* value = std::getenv("VARNEL_DATA_DIR"); value != nullptr && value[0] == '/') {
        return value;
    }
    std::error_code error;
    // An empty path means no data folder; the window program then sets no icon.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    // Installed: <prefix>/bin/varnel. Build tree: <build>/src/app/varnel, or a
    // test program in <build>/tests.
    for (const fs::path& candidate :
         {program.parent_path().parent_path() / "share" / "varnel",
          program.parent_path().parent_path().parent_path() / "share" / "varnel"}) {
        // /usr/bin/varnel gives /usr/share/varnel; <build>/src/app/varnel and <build>/tests/x both
        // lead to <build>/share/varnel, the first by going up three levels and the second by going
        // up two.
        if (fs::is_directory(candidate, error)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace varnel
