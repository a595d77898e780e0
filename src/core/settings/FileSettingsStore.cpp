#include "settings/FileSettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/Paths.h"
#include "base/RegularFile.h"
#include "settings/IniDocument.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

// Far beyond every key of the program; a bound for a file that grew or was replaced.
constexpr off_t kMaxSettingsFileSize = 1 << 20;

// The whole file, or nothing when there is no such file.
std::optional<std::string> readWholeFile(const fs::path& file) {
    return readRegularFileIfPresent(file, kMaxSettingsFileSize, "a settings file", "Cannot read");
}

IniDocument load(const fs::path& file) {
    const auto text = readWholeFile(file);
    return text ? IniDocument::parse(*text) : IniDocument();
}

// "Cannot read x: cause" -> "cause": the refusal names the file once, in front.
std::string causeOf(const Error& error, const fs::path& file) {
    std::string text = error.what();
    const std::string named = file.string() + ": ";
    const std::size_t at = text.find(named);
    return at == std::string::npos ? text : text.substr(at + named.size());
}

}  // namespace

FileSettingsStore::FileSettingsStore() : FileSettingsStore(settingsFilePath()) {}

FileSettingsStore::FileSettingsStore(fs::path file) : file_(std::move(file)) {
    // A rewrite cut short by a kill leaves its hidden temporary beside the file.
    removeAbandonedTemporaries(file_.parent_path());
}

std::string FileSettingsStore::text() const {
    return readWholeFile(file_).value_or(std::string());
}

std::optional<std::string> FileSettingsStore::value(std::string_view section,
                                                    std::string_view key) const {
    return load(file_).value(section, key);
}

void FileSettingsStore::setValue(std::string_view section, std::string_view key,
                                 std::string_view value) {
    setValues({SettingsEntry{std::string(section), std::string(key), std::string(value)}});
}

void FileSettingsStore::setValues(const std::vector<SettingsEntry>& entries) {
    const auto refused = [this](const std::string& cause) {
        return FileError(describe("Unable to write to", file_, cause));
    };
    std::string text;
    try {
        // A file that cannot be read is not replaced: its other settings would be lost.
        IniDocument doc = load(file_);
        for (const SettingsEntry& entry : entries) {
            doc.setValue(entry.section, entry.key, entry.value);
        }
        text = doc.text();
    } catch (const Error& e) {
        throw refused("cannot read it: " + causeOf(e, file_));
    }
    // What we write must be a file we read again.
    if (static_cast<off_t>(text.size()) > kMaxSettingsFileSize) {
        throw refused("it would grow past " + std::to_string(kMaxSettingsFileSize / 1024) +
                      " KiB, the most a settings file may hold");
    }
    std::error_code ec;
    if (!file_.parent_path().empty() && !fs::create_directories(file_.parent_path(), ec) && ec) {
        throw refused("cannot create the folder " + file_.parent_path().string() + ": " +
                      errnoText(ec.value()));
    }
    // The user made the file read-only; replacing it would get round that.
    if (::access(file_.c_str(), F_OK) == 0 && ::access(file_.c_str(), W_OK) != 0) {
        throw refused("the file is read-only");
    }
    try {
        writeFileAtomically(file_, text.data(), text.size());
    } catch (const Error& e) {
        throw refused(causeOf(e, file_));
    }
}

}  // namespace varnel
