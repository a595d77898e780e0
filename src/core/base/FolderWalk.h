#pragma once

#include <filesystem>
#include <functional>

namespace varnel {

// Hands each entry of a folder to `visit` in name order. With subFolders the
// folders below are walked too (after the files of their parent, each in name
// order) instead of being handed over: a linked folder once, so that a link
// to a folder above ends, and never `skip`. Raises FileError naming a folder
// that cannot be listed.
void walkFolder(const std::filesystem::path& folder, bool subFolders,
                const std::function<void(const std::filesystem::path& entry)>& visit,
                const std::filesystem::path& skip = {});

}  // namespace varnel
