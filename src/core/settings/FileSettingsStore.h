#pragma once

#include <filesystem>

#include "settings/SettingsStore.h"

namespace varnel {

// The settings file on disk. Opening touches nothing but stale temporaries; every read reads the
// file anew, so a change made by anyone shows at once. Every write rewrites the whole file safely
// (a new file beside it, synced and renamed over it, permissions kept), so a crash or a full disk
// never leaves a cut or empty file. The folder is made on the first write.
//
// A missing file reads as empty. A file that exists but cannot be read raises
// FileError ("Cannot read ...: cause"). A write the system refuses, including
// one to a read-only file or one that would make the file larger than a read
// takes, raises FileError "Unable to write to <file>: <cause>" and
// leaves the file as it was.
class FileSettingsStore : public SettingsStore {
public:
    // The user's settings file: settingsFilePath(). Opening removes the hidden
    // temporaries that rewrites killed midway left in the file's folder.
    FileSettingsStore();
    explicit FileSettingsStore(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    std::string location() const override { return file_.string(); }
    std::string text() const override;

protected:
    std::optional<std::string> value(std::string_view section, std::string_view key) const override;
    void setValue(std::string_view section, std::string_view key, std::string_view value) override;
    void setValues(const std::vector<SettingsEntry>& entries) override;

private:
    std::filesystem::path file_;
};

}  // namespace varnel
