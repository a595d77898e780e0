#pragma once

#include <string>

#include "joblist/AudioFileinfo.h"
#include "joblist/JobList.h"

namespace varnel {

// The tags a job row takes from a ".mp3", ".ogg" or ".wma" file, by the reader
// of its format; empty texts for other files.
ListTags readListTags(const std::string& path);

// Writes a row's tags into an output file in the format of its extension:
// ID3v2 for ".mp3", Vorbis comments for ".ogg", Windows Media attributes for
// ".wma"; nothing for other extensions.
void writeOutputTags(const std::string& outputFile, const AudioFileinfo& info);

}  // namespace varnel
