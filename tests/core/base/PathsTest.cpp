#include "base/Paths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "TestSupport.h"

namespace fs = std::filesystem;
using varnel::test::readFile;
using varnel::test::TempDir;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

const char* const kReportTo = "VARNEL_TEST_REPORT_DATA_FOLDER";

// Started as the installed copy below, the program only writes down the data
// folder it finds, and ends before any test runs.
[[maybe_unused]] const bool kReportedAndDone = [] {
    if (const char* target = std::getenv(kReportTo)) {
        varnel::test::writeFile(target, varnel::dataFolder().string());
        std::_Exit(0);
    }
    return false;
}();

}  // namespace

// Settings, temp files and the kept job list follow the XDG variables when
// they hold an absolute path, and the home folder otherwise.
TEST(Paths, ConfigAndTempFoldersFollowTheXdgRules) {
    const ScopedEnv home("HOME", "/home/ann");
    struct Case {
        const char* config;
        const char* cache;
        const char* state;
        fs::path settings;
        fs::path temp;
        fs::path kept;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "/home/ann/.config/Varnel/Varnel.ini",
         "/home/ann/.cache/Varnel/temp", "/home/ann/.local/state/Varnel"},
        {"/xdg/conf", "/xdg/cache", "/xdg/state", "/xdg/conf/Varnel/Varnel.ini",
         "/xdg/cache/Varnel/temp", "/xdg/state/Varnel"},
        {"relative/conf", "", "relative/state", "/home/ann/.config/Varnel/Varnel.ini",
         "/home/ann/.cache/Varnel/temp", "/home/ann/.local/state/Varnel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(unset)");
        const ScopedEnv config("XDG_CONFIG_HOME", c.config);
        const ScopedEnv cache("XDG_CACHE_HOME", c.cache);
        const ScopedEnv state("XDG_STATE_HOME", c.state);
        EXPECT_EQ(varnel::settingsFilePath(), c.settings);
        EXPECT_EQ(varnel::tempFolder(), c.temp);
        EXPECT_EQ(varnel::stateFolder(), c.kept);
    }
}

// The program's data: $VARNEL_DATA_DIR when absolute, else share/varnel of
// the build tree the program runs from, or of the prefix it is installed in.
TEST(Paths, DataFolderIsFoundInTheBuildTreeAndInstalled) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    {
        const ScopedEnv data("VARNEL_DATA_DIR", "/opt/skins");
        EXPECT_EQ(varnel::dataFolder(), "/opt/skins");
    }
    const ScopedEnv data("VARNEL_DATA_DIR", "relative/skins");
    const fs::path buildTree = self.parent_path().parent_path() / "share" / "varnel";
    if (fs::is_directory(buildTree)) {
        EXPECT_EQ(varnel::dataFolder(), buildTree);
    }

    // A copy of this program in <prefix>/bin finds <prefix>/share/varnel.
    TempDir prefix;
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "varnel");
    const fs::path copy = prefix / "bin" / "varnel-paths";
    fs::copy_file(self, copy);
    fs::permissions(copy, fs::perms::owner_exec, fs::perm_options::add);
    const fs::path report = prefix / "report.txt";
    const std::string command = "VARNEL_DATA_DIR= " + std::string(kReportTo) + "='" +
                                report.string() + "' '" + copy.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    EXPECT_EQ(readFile(report), (prefix / "share" / "varnel").string());
}
