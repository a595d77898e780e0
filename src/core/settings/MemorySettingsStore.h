#pragma once

#include <string>

#include "settings/IniDocument.h"
#include "settings/SettingsStore.h"

namespace varnel {

// Settings held in memory in the file's own format, for tests and for code that
// wants the rules of the file without a file.
class MemorySettingsStore : public SettingsStore {
public:
    MemorySettingsStore() = default;
    // Starts from the text of a settings file.
    explicit MemorySettingsStore(std::string_view iniText) : doc_(IniDocument::parse(iniText)) {}

    // What the file would hold.
    std::string text() const override { return doc_.text(); }
    std::string location() const override { return "(settings in memory)"; }
    // How often the file would have been rewritten.
    int rewrites() const { return rewrites_; }

protected:
    std::optional<std::string> value(std::string_view section,
                                     std::string_view key) const override {
        return doc_.value(section, key);
    }
    void setValue(std::string_view section, std::string_view key, std::string_view value) override {
        doc_.setValue(section, key, value);
        ++rewrites_;
    }
    void setValues(const std::vector<SettingsEntry>& entries) override {
        for (const SettingsEntry& entry : entries) {
            doc_.setValue(entry.section, entry.key, entry.value);
        }
        ++rewrites_;
    }

private:
    IniDocument doc_;
    int rewrites_ = 0;
};

}  // namespace varnel
