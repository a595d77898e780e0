/*
 * Turns typed reads and writes into the text-level value and setValue calls that each store
 * supplies. Reads give the default when a key is missing or its text is not a number, and cut
 * strings to kMaxStringLength code points. Writes pass the section, key and value through the
 * IniDocument checks and throw before anything is stored. readInRange and readNearest also hold
 * numbers to the key's range and report each replaced value through the warning sink.
 */
#include "settings/SettingsStore.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "base/Error.h"
#include "settings/IniDocument.h"

namespace varnel {
namespace {

// For kMp3Quality this reads "is out of range (0 to 9)".
std::string outOfRange(const IntegerKey& key) {
    return "is out of range (" + std::to_string(key.min) + " to " + std::to_string(key.max) + ")";
}

// Cuts after max code points, never inside a character.
std::string truncated(std::string text, std::size_t max) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte starts a character unless its top two bits are 10 (a UTF-8 continuation byte).
        // With max 2, "aéb" (bytes 61 C3 A9 62) has starts at 0, 1 and 3; the third start cuts at
        // 3, leaving "aé".
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (startsCharacter && ++characters > max) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// The whole text must be consumed: "12abc" stops early and "" or a number too big for T sets an
// error, and all of these give nothing.
template <typename T>
std::optional<T> parseWhole(std::string_view text, int base) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<int> parseSettingsInteger(std::string_view text) {
    // Needs a digit after the prefix: "0x" alone goes on to the decimal parse, which stops at the
    // x. A sign after "0x" fails because the unsigned parse takes none.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const auto hex = parseWhole<std::uint32_t>(text.substr(2), 16);
        if (!hex) {
            return std::nullopt;
        }
        return static_cast<int>(static_cast<std::int32_t>(*hex));
    }
    // from_chars takes no leading "+", so it is dropped here; "+-5" is refused, since otherwise
    // the parse would read it as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    return parseWhole<std::int32_t>(text, 10);
}

std::string SettingsStore::readString(std::string_view section, std::string_view key,
                                      const std::string& defaultValue) const {
    // The default is cut to the same length as a stored value.
    return truncated(value(section, key).value_or(defaultValue), kMaxStringLength);
}

int SettingsStore::readInteger(std::string_view section, std::string_view key,
                               int defaultValue) const {
    const auto text = value(section, key);
    const auto number = text ? parseSettingsInteger(*text) : std::nullopt;
    return number.value_or(defaultValue);
}

bool SettingsStore::readBool(std::string_view section, std::string_view key,
                             bool defaultValue) const {
    // The default goes through as 1 or 0; any stored non-zero number, such as "2" or "-1", reads
    // as true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void SettingsStore::check(std::string_view section, std::string_view key,
                          std::string_view text) const {
    // The first non-empty cause, in the order section, key, value, is the one reported.
    for (const std::string& cause : {IniDocument::checkSection(section), IniDocument::checkKey(key),
                                     IniDocument::checkValue(text)}) {
        if (!cause.empty()) {
            throw SettingsError(
                describe("Cannot store [" + std::string(section) + "] " + std::string(key) + " in",
                         location(), cause));
        }
    }
}

void SettingsStore::writeString(std::string_view section, std::string_view key,
                                std::string_view text) {
    // Checking first means a refused write leaves the store untouched.
    check(section, key, text);
    setValue(section, key, text);
}

void SettingsStore::writeAll(const SettingsBatch& batch) {
    // Every value is checked before any is stored.
    for (const SettingsEntry& entry : batch.entries()) {
        check(entry.section, entry.key, entry.value);
    }
    // An empty batch makes no setValues call, so a MemorySettingsStore counts no rewrite for it.
    if (!batch.entries().empty()) {
        setValues(batch.entries());
    }
}

void SettingsStore::setValues(const std::vector<SettingsEntry>& entries) {
    for (const SettingsEntry& entry : entries) {
        setValue(entry.section, entry.key, entry.value);
    }
}

void SettingsBatch::write(const StringKey& key, std::string_view value) {
    entries_.push_back({std::string(key.section), std::string(key.name), std::string(value)});
}

void SettingsBatch::write(const IntegerKey& key, int value) {
    // Written in decimal, which parseSettingsInteger reads back unchanged.
    entries_.push_back({std::string(key.section), std::string(key.name), std::to_string(value)});
}

void SettingsBatch::write(const BoolKey& key, bool value) {
    entries_.push_back({std::string(key.section), std::string(key.name), value ? "1" : "0"});
}

void SettingsStore::writeInteger(std::string_view section, std::string_view key, int number) {
    writeString(section, key, std::to_string(number));
}

void SettingsStore::writeBool(std::string_view section, std::string_view key, bool on) {
    writeString(section, key, on ? "1" : "0");
}

std::string SettingsStore::read(const StringKey& key) const {
    // The default may ask the system, so only when it is needed.
    std::optional<std::string> stored = value(key.section, key.name);
    return truncated(stored ? std::move(*stored) : key.defaultValue(), kMaxStringLength);
}

int SettingsStore::read(const IntegerKey& key) const {
    // Takes any stored number, in range or not; readInRange is the variant that enforces min and
    // max.
    return readInteger(key.section, key.name, key.defaultValue);
}

bool SettingsStore::read(const BoolKey& key) const {
    return readBool(key.section, key.name, key.defaultValue);
}

void SettingsStore::write(const StringKey& key, std::string_view text) {
    writeString(key.section, key.name, text);
}

void SettingsStore::write(const IntegerKey& key, int number) {
    writeInteger(key.section, key.name, number);
}

void SettingsStore::write(const BoolKey& key, bool on) {
    writeBool(key.section, key.name, on);
}

// A missing key gives the default without a warning. kMp3Quality stored as "12" warns "... = 12 is
// out of range (0 to 9); using 5" and returns 5.
int SettingsStore::readInRange(const IntegerKey& key) const {
    const auto text = value(key.section, key.name);
    if (!text) {
        return key.defaultValue;
    }
    const auto number = parseSettingsInteger(*text);
    if (!number) {
        warnOnce(key, *text, "is not a number", key.defaultValue);
        return key.defaultValue;
    }
    if (!key.accepts(*number)) {
        warnOnce(key, *text, outOfRange(key), key.defaultValue);
        return key.defaultValue;
    }
    return *number;
}

int SettingsStore::readNearest(const IntegerKey& key) const {
    const auto text = value(key.section, key.name);
    const auto stored = text ? parseSettingsInteger(*text) : std::nullopt;
    // Missing, unparseable and in-range values all take readInRange's path, so only a parsed
    // number beyond an end is clamped here.
    if (!stored || key.accepts(*stored)) {
        return readInRange(key);
    }
    // kOpusBitrate stored as 600 gives 510, and as 2 gives 6.
    const int nearest = std::clamp(*stored, key.min, key.max);
    warnOnce(key, *text, outOfRange(key), nearest);
    return nearest;
}

void SettingsStore::warnOnce(const IntegerKey& key, const std::string& stored,
                             const std::string& why, int used) const {
    const std::string message = location() + ": [" + std::string(key.section) + "] " +
                                std::string(key.name) + " = " + stored + " " + why + "; using " +
                                std::to_string(used);
    // The set is keyed on the whole message, so the same key and text warn once. Nothing is
    // recorded while no sink is set, so a sink set later still hears of it.
    if (warningSink_ && warned_.insert(message).second) {
        warningSink_(message);
    }
}

}  // namespace varnel
