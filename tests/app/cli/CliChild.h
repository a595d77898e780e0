#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace varnel::test {

// varnel-cli with the settings and caches of a test folder, never the user's.
inline std::vector<std::string> cliCommand(const TempDir& home,
                                           const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"env", "HOME=" + home.path().string(),
                                     "XDG_CONFIG_HOME=" + (home / "config").string(),
                                     "XDG_CACHE_HOME=" + (home / "cache").string(), VARNEL_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// A varnel-cli run in the background, its output in files. A child still
// running when the test ends (a failed assertion) is killed, never left behind.
class CliChild {
public:
    // ignoreInterrupt: started with SIGINT ignored, as a shell starts a background job.
    CliChild(const TempDir& home, const std::vector<std::string>& args, const std::string& name,
             bool ignoreInterrupt = false)
        : out_(home / (name + ".out")), err_(home / (name + ".err")) {
        std::vector<std::string> argv = cliCommand(home, args);
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> raw;
            for (auto& a : argv) {
                raw.push_back(a.data());
            }
            raw.push_back(nullptr);
            ::dup2(::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            ::dup2(::open("/dev/null", O_RDONLY), 0);
            ::signal(SIGINT, ignoreInterrupt ? SIG_IGN : SIG_DFL);
            ::execvp(raw[0], raw.data());
            _exit(127);
        }
    }
    ~CliChild() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    pid_t pid() const { return pid_; }

    // The program's own pid: `env` execs it in place, so it is the same.
    // Waits until it holds `count` outputs open in folder with at least
    // minBytes written each; false if it did not within the time.
    bool waitForOutput(const std::filesystem::path& folder, std::uintmax_t minBytes,
                       std::chrono::seconds limit = std::chrono::seconds(60), int count = 1) const {
        namespace fs = std::filesystem;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        const std::string prefix = fs::weakly_canonical(folder).string() + "/";
        while (std::chrono::steady_clock::now() < deadline) {
            int found = 0;
            std::error_code ec;
            const fs::path fds = "/proc/" + std::to_string(pid_) + "/fd";
            for (fs::directory_iterator it(fds, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code linkError;
                const std::string target = fs::read_symlink(it->path(), linkError).string();
                struct stat status {};
                if (!linkError && target.rfind(prefix, 0) == 0 &&
                    ::stat(it->path().c_str(), &status) == 0 &&
                    static_cast<std::uintmax_t>(status.st_size) >= minBytes && ++found >= count) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits for the end; the exit status, or 128 + signal.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string out() const { return readFile(out_); }
    std::string err() const { return readFile(err_); }

private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

}  // namespace varnel::test
