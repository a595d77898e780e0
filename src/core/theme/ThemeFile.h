#pragma once

#include <cstddef>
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
    using is_transparent = void;  // lets maps find names without a copy
    bool operator()(std::string_view a, std::string_view b) const;
};

// What a theme file holds: named images (the bytes of a complete BMP or PNG
// file), integers (colours among them, in blue-green-red layout), booleans and
// texts. Names are at most 64 single-byte characters.
struct ThemeData {
    std::map<std::string, std::vector<std::uint8_t>, CaseInsensitiveLess> images{};
    std::map<std::string, std::int32_t, CaseInsensitiveLess> integers{};
    std::map<std::string, bool, CaseInsensitiveLess> booleans{};
    std::map<std::string, std::string, CaseInsensitiveLess> texts{};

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

// Limits every reader and the writer keep to.
inline constexpr std::size_t maxNameLength = 64;
inline constexpr std::size_t headerSize = 24;
inline constexpr std::size_t recordSize = 77;
inline constexpr std::uint64_t maxThemeFileSize = 64ull * 1024 * 1024;

// What parsing found besides the entries: whether the header was one at all,
// and one line for each piece of damage that was skipped or ended the chain.
struct ParseReport {
    ThemeData data;
    bool headerValid = false;
    std::vector<std::string> problems;
};

// parseThemeFile with the reasons for what it left out, for tools that tell a
// person why a theme reads as it does.
ParseReport inspectThemeFile(std::string_view bytes);

// The bytes of a theme file on disk: a regular file of at most
// maxThemeFileSize bytes; a FIFO or device is refused without blocking.
// Raises FileError naming the file.
std::string readThemeFileBytes(const std::filesystem::path& file);

// Why `name` cannot name an entry (empty, longer than maxNameLength bytes,
// holding a zero byte), or an empty string when it can.
std::string entryNameProblem(std::string_view name);

// A name as messages show it: bytes outside printable ASCII as \xNN.
std::string printableName(std::string_view name);

}  // namespace varnel::theme
