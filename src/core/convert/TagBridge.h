#pragma once

#include <string>

#include "joblist/AudioFileinfo.h"
#include "joblist/JobList.h"

namespace varnel {

// The tags a job row takes from a ".mp3", ".ogg" or ".wma" file, by the reader
// of its format; empty texts for other files.
ListTags readListTags(const std::string& path);

// Writes the untagged output read from sourceFd, with a row's tags, into the
// empty file targetFd, in the format that the extension of shownName (the
// output's final name) calls for: ID3v2 for ".mp3", Vorbis comments for
// ".ogg", Windows Media attributes for ".wma". Errors name shownName.
void writeOutputTags(int sourceFd, int targetFd, const std::string& shownName,
                     const AudioFileinfo& info);

}  // namespace varnel
