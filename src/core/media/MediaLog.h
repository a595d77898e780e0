#pragma once

namespace varnel::media {

// The media libraries print their own diagnostics on standard error; the
// program reports failures itself, through errors that name the file.
void silenceMediaLibraryLogs();

}  // namespace varnel::media
