#pragma once

#include <array>
#include <string_view>

namespace varnel::gui {

// The genre names the tag editor offers, positions 0 to 147. Entries 64, 136
// and 140 are written the way the editor has always offered them. Only names
// are offered and stored; nothing maps a name to its number.
extern const std::array<std::string_view, 148> kGenreNames;

}  // namespace varnel::gui
