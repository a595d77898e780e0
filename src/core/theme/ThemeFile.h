#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::theme {

// Kinds of entry a theme file holds, by their byte in the entry record.
enum class EntryKind : std::uint8_t { Image = 0, Integer = 1, Boolean = 2, Text = 3 };

// Compares entry names without regard to letter case, as every lookup does.
struct CaseInsensitiveLess {
    bool operator()(std::string_view a, std::string_view b) const;
};

// What a theme file holds: named images (the bytes of a complete BMP or PNG
// file), integers (colours among them, in blue-green-red layout), booleans and
// texts. Names are at most 64 single-byte characters.
struct ThemeData {
    std::map<std::string, std::vector<std::uint8_t>, CaseInsensitiveLess> images;
    std::map<std::string, std::int32_t, CaseInsensitiveLess> integers;
    std::map<std::string, bool, CaseInsensitiveLess> booleans;
    std::map<std::string, std::string, CaseInsensitiveLess> texts;

    bool operator==(const ThemeData&) const = default;
};

// Reads the entries of a theme file held in memory. The bytes are untrusted:
// every offset and size is checked against the data, a chain that leaves the
// data or visits a record twice ends there, and entries of a wrong size are
// skipped. A damaged file gives what could be read, never more.
ThemeData parseThemeFile(std::string_view bytes);

// Reads a theme file from disk (a regular file, at most a bounded size) and
// parses it. Raises FileError naming the file when it cannot be read.
ThemeData readThemeFile(const std::filesystem::path& file);

// The bytes of a theme file holding `data`: a signature and a version in the
// header, one record per entry and the terminating record at the end.
std::string renderThemeFile(const ThemeData& data);

// Writes renderThemeFile(data) to `file` the safe way. Raises FileError.
void writeThemeFile(const std::filesystem::path& file, const ThemeData& data);

}  // namespace varnel::theme
