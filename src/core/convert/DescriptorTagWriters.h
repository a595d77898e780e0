#pragma once

#include <filesystem>

#include "tags/id3/Id3Tag.h"
#include "tags/vorbis/OggTag.h"
#include "tags/wma/WmaTag.h"

namespace varnel {

// Tag writers from one descriptor to another: the whole untagged file is read
// from sourceFd, the complete tagged file written to the empty targetFd; errors
// name shownName. Ogg and WMA return false for input that is not a rewritable
// stream of their format.
void WriteId3Tag(int sourceFd, int targetFd, const std::filesystem::path& shownName,
                 ID3StructV2 tag);
bool WriteOggTag(int sourceFd, int targetFd, const std::filesystem::path& shownName, OGGTag tag);
bool WriteWmaTag(int sourceFd, int targetFd, const std::filesystem::path& shownName,
                 WMATagRecord record);

}  // namespace varnel
