#pragma once

#include <filesystem>
#include <string>

namespace varnel {

// The extension with its dot, in lower case ("" when there is none).
std::string lowerExtension(const std::filesystem::path& file);

}  // namespace varnel
