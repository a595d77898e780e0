#pragma once

// The skin file's container: a zip of the description "skin.ini" and PNG
// pictures. Reading it is reading untrusted input, so every size is bounded
// before anything is allocated or decoded.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "skinfile/model/SkinModel.h"

namespace varnel::skinfile {

struct ArchiveLimits {
    static constexpr std::uint64_t maxFileBytes = 64ull * 1024 * 1024;
    static constexpr std::uint64_t maxEntries = 1024;
    static constexpr std::uint64_t maxEntryBytes = 16ull * 1024 * 1024;
    static constexpr std::uint64_t maxTotalBytes = 64ull * 1024 * 1024;
    static constexpr int maxImageSide = 4096;
    // Decoded, a pixel takes four bytes: a picture may take 64 MB, the skin 256 MB.
    static constexpr std::uint64_t maxImagePixels = 16'000'000;
    static constexpr std::uint64_t maxTotalPixels = 64'000'000;
};

inline constexpr const char* kDescriptionEntry = "skin.ini";

using Bytes = std::vector<std::uint8_t>;

// A skin file's contents: its description and the pictures it names (with
// their double-resolution versions where present), not yet decoded.
struct SkinPackage {
    SkinDesc desc;
    std::map<std::string, Bytes> images;
};

// The width and height a PNG declares in its header; raises SkinFormatError
// (naming `source` and `entry`) when the bytes are no PNG or the picture is
// larger than ArchiveLimits::maxImageSide on a side.
std::pair<int, int> pngSize(const Bytes& png, const std::string& source, const std::string& entry);

// Counts the pixels a skin's pictures take once decoded, from their headers,
// before any is decoded: a few kilobytes of zip can hold gigabytes of pixels.
class PixelBudget {
public:
    explicit PixelBudget(std::string source) : source_(std::move(source)) {}
    // Raises SkinFormatError naming the picture when it is larger than
    // ArchiveLimits::maxImagePixels or brings the skin past maxTotalPixels.
    void add(const std::string& name, int width, int height);

private:
    std::string source_;
    std::uint64_t total_ = 0;
};

// Reads a skin from the bytes of a zip. Raises SkinFormatError, also for
// pictures that would decode to more pixels than ArchiveLimits allows.
SkinPackage readSkinPackage(const Bytes& zip, const std::string& source);
// Reads a skin file. Raises SkinFormatError.
SkinPackage readSkinPackageFile(const std::string& fileName);

// Writes a zip of these entries (for the skin generator and tests). Raises
// SkinFormatError.
void writeSkinZip(const std::string& fileName, const std::map<std::string, Bytes>& entries);

}  // namespace varnel::skinfile
