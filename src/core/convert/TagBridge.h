#pragma once

#include <string>

#include "joblist/AudioFileinfo.h"
#include "joblist/JobList.h"
#include "tags/TagPicture.h"

namespace varnel {

// Every tag of a source: ".mp3" (ID3v2), ".ogg" (Vorbis comments) and ".wma"
// by our own readers; the other containers, an ".mp3" with only an ID3v1 tag
// and an Ogg file of another codec by TagLib; what neither reads (an AAC
// stream with an ID3v2 tag, a container TagLib does not know) by FFmpeg's
// demuxer, without the picture. Empty fields when it has none.
// With PictureRead::Start the picture is only described (see TagPicture):
// its bytes are not read where the reader can leave them.
TagFields readSourceTags(const std::string& path, PictureRead pictures = PictureRead::Whole);

// The tags a job row takes from a file. A picture is described, not held: its
// bytes are read again when an output is tagged. A picture that is too large
// or whose bytes are not an image of its type is left out with a warning that
// names the file. When the file has no picture and coverFiles is set, a
// cover.jpg, folder.jpg or front.jpg (or .png) beside it is taken instead.
ListTags readListTags(const std::string& path, bool coverFiles);

// The bytes of a row's picture: the one the user chose, or the one read
// again from its file. Raises FileError naming shownName when it is gone or
// no longer passes the checks made when it was added.
TagPicture loadCoverPicture(const CoverPicture& picture, const std::string& shownName);

// Writes the untagged output read from sourceFd, with a row's tags, into the
// empty file targetFd, in the format that the extension of shownName (the
// output's final name) calls for: ID3v2 for ".mp3", Vorbis comments for
// ".ogg", ".flac" and ".opus", Windows Media attributes for ".wma", iTunes
// atoms for ".m4a"; for the last three sourceFd may be targetFd, which is
// then tagged where it is. Fields the row lacks are not
// written. Errors name shownName.
void writeOutputTags(int sourceFd, int targetFd, const std::string& shownName,
                     const AudioFileinfo& info);

}  // namespace varnel
