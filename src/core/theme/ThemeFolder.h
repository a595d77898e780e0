#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "theme/ThemeFile.h"

namespace varnel::theme {

// A theme as a folder a person can edit: one file per image, named by its key
// with the extension its bytes call for (".png", ".bmp", else ".bin"), and
// the values file holding the integers, booleans and texts.
//
// The values file has one `Name=value` line per entry. A line says its kind by
// the section above it, "[Integers]", "[Booleans]" or "[Texts]"; above the first
// section the name's ending decides: "Bool" a boolean, "Int" or "Color" an
// integer, anything else a text. Integers (colours among them, blue-green-red)
// are signed decimal numbers; booleans are 1 or 0 (also "true"/"false"); a text
// is everything after the first "=", as it is. Spaces around names, integers
// and booleans are ignored; blank lines and lines starting with "#" are too.
inline constexpr std::string_view valuesFileName = "values.txt";

// The values file's text for the integers, booleans and texts of `data`.
// Entries the format cannot hold (see valuesEntryProblem) are left out.
std::string renderThemeValues(const ThemeData& data);

// Reads a values file's text into the integers, booleans and texts of a theme.
// Raises Error naming `file` and the line for anything it cannot take.
ThemeData parseThemeValues(std::string_view text, const std::filesystem::path& file);

// Why an entry cannot be written into the values file (a name holding "=" or
// a line break, starting with "#" or "[", or with spaces around it; a text
// holding a line break), or an empty string when it can.
std::string valuesEntryProblem(std::string_view name, std::string_view text = {});

// ".png", ".bmp" or ".bin", by the image's first bytes.
std::string imageExtension(const std::vector<std::uint8_t>& image);

// The theme a folder describes: its images and its values file (which may be
// missing). Anything else in the folder is refused, as are images whose bytes
// do not match their extension. Raises Error naming the file and the cause.
ThemeData readThemeFolder(const std::filesystem::path& folder);

// The most files writeThemeFolder makes, the values file among them.
inline constexpr std::size_t maxThemeFolderFiles = 10000;

// Writes `data` into `folder`, which must be new or empty. Entries the folder
// cannot hold are left out and described in the result, one line each; all
// others are written. Every file is new: a name someone else took meanwhile,
// also by a link, is refused, never written through. Raises FileError when the
// folder cannot be written or the theme would take more than
// maxThemeFolderFiles files.
std::vector<std::string> writeThemeFolder(const std::filesystem::path& folder,
                                          const ThemeData& data);

}  // namespace varnel::theme
