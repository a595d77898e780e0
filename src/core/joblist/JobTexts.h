#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Extension.h"

namespace varnel {

// Status words of a row.
inline constexpr const char* kStatusUnconvert = "Unconvert";
inline constexpr const char* kStatusConverting = "Converting";
// A row whose loudness is measured before it is converted (normalisation).
inline constexpr const char* kStatusMeasuring = "Measuring";
inline constexpr const char* kStatusFinish = "Finish";
// A row whose conversion raised an error; its output was not published.
inline constexpr const char* kStatusFailed = "Failed";
// A row a Stop ended midway: its output, if it had one yet, holds what was
// converted until then.
inline constexpr const char* kStatusStopped = "Stopped";
// A row whose output was already there: nothing was converted or written.
inline constexpr const char* kStatusSkipped = "Skipped";

// A row kept from an earlier run whose file has gone since; a run passes it by.
inline constexpr const char* kStatusMissing = "Missing";

// Playing time as hh:mm:ss; hours are not wrapped at 24.
std::string formatPlayingTime(std::int32_t milliseconds);

// The text without * ? | : " / \ < > and control characters anywhere in it.
std::string makeFileNameSafe(std::string_view text);

// A title that cannot name a file: empty, or only dots ("." and ".." are folders,
// ".mp3" would be hidden).
bool isUnusableFileTitle(std::string_view title);

// Leading and trailing blanks and control characters removed.
std::string trimBlanksAndControls(std::string_view text);

// What a title becomes as a row's caption, and so as an output file name: made
// file-name safe and trimmed. Empty when nothing usable is left; the caption
// then stays what it was. Only the caption takes this form: the record keeps
// the title whole, so that tags written from it lose no characters.
std::string captionForTitle(std::string_view title);

// Size in mebibytes with two decimals and "MB": 3,690,987 bytes read 3.52MB.
std::string sizeText(std::uintmax_t bytes);

// Files the audio reader measures; every other extension is a video source.
bool isAudioExtension(std::string_view lowerExt);
// Files that Add Folder picks up: the audio and video files above and the
// tagged audio containers (FLAC, Opus, M4A, AIFF, WavPack, APE, Musepack).
bool isFolderExtension(std::string_view lowerExt);
// Outputs that get tags.
bool isTaggedExtension(std::string_view lowerExt);
// Files whose tags are read when they are added: those above and the other
// tagged audio containers (FLAC, Opus, MP4, AIFF, WavPack, APE).
bool hasReadableTags(std::string_view lowerExt);

}  // namespace varnel
