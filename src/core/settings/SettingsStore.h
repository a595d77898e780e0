#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsKeys.h"

namespace varnel {

// One value to be stored.
struct SettingsEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Values gathered for SettingsStore::writeAll, in the order they were given.
class SettingsBatch {
public:
    void write(const StringKey& key, std::string_view value);
    void write(const IntegerKey& key, int value);
    void write(const BoolKey& key, bool value);

    const std::vector<SettingsEntry>& entries() const { return entries_; }

private:
    std::vector<SettingsEntry> entries_;
};

// The settings file seen as values by section and key. Reads never fail for a
// missing file, section or key, or for a number that is not one: the caller's
// default comes back. Every write is visible to the next read; a write that
// cannot be made raises varnel::Error and changes nothing.
//
// The two stores: FileSettingsStore (the INI file on disk) and
// MemorySettingsStore (the same format in memory, for tests).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // At most kMaxStringLength characters (UTF-8 code points) of the stored text.
    std::string readString(std::string_view section, std::string_view key,
                           const std::string& defaultValue) const;
    // Signed decimal, or hexadecimal after "0x"/"0X"; anything else gives the default.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // Read as an integer: non-zero is true.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    // The same through the key table, with each key's own default.
    std::string read(const StringKey& key) const;
    int read(const IntegerKey& key) const;
    bool read(const BoolKey& key) const;
    void write(const StringKey& key, std::string_view value);
    void write(const IntegerKey& key, int value);
    void write(const BoolKey& key, bool value);

    // Stores every value of the batch in one step: the file is rewritten once,
    // and a write that is refused leaves it as it was, none of the values stored.
    void writeAll(const SettingsBatch& batch);

    // The stored value when it lies in the key's range, else the key's default:
    // a hand-edited number, or -1 saved from a list without a selection, never
    // reaches the encoders.
    int readInRange(const IntegerKey& key) const;
    // The same for a number whose range is a scale (a bit rate, a level): a
    // value beyond an end gives that end, with a warning.
    int readNearest(const IntegerKey& key) const;

    // Where readInRange tells of a stored value it could not use: once for
    // each key and value, naming the file, the key, the value read and the
    // value used.
    void setWarningSink(std::function<void(const std::string&)> sink) {
        warningSink_ = std::move(sink);
    }

    // What error messages name: the file's path.
    virtual std::string location() const = 0;
    // Every value at once, as the file's text, read in one step: what a copy
    // of the settings starts from.
    virtual std::string text() const = 0;

    static constexpr std::size_t kMaxStringLength = 2047;

protected:
    // The value's text as the file holds it, or nothing when the key is missing.
    virtual std::optional<std::string> value(std::string_view section,
                                             std::string_view key) const = 0;
    // Names and value are checked: they cannot break the file's lines.
    virtual void setValue(std::string_view section, std::string_view key,
                          std::string_view value) = 0;
    // The same for many values at once; all or none of them are stored. By
    // default one setValue each, which is all-or-nothing only for a store whose
    // single writes cannot fail.
    virtual void setValues(const std::vector<SettingsEntry>& entries);

private:
    void check(std::string_view section, std::string_view key, std::string_view value) const;
    void warnOnce(const IntegerKey& key, const std::string& stored, const std::string& why,
                  int used) const;

    std::function<void(const std::string&)> warningSink_;
    mutable std::set<std::string> warned_;
};

// "0x1F" is 31, "-5" is -5; "", "abc", "12abc", "0x" and numbers beyond 32 bits
// are not numbers. Hexadecimal is read as 32 bits, so "0xFFFFFFFF" is -1.
std::optional<int> parseSettingsInteger(std::string_view text);

}  // namespace varnel
