#pragma once

#include <string>

#include "media/IAudioFile2.h"
#include "media/IAudioFile2LameEnc.h"
#include "settings/SettingsStore.h"

namespace varnel {

// Reads the stored settings of one output format and hands them to the
// components, so that the writer next creates a file of that format. Runs anew
// for every file: nothing is kept between calls, so a change saved meanwhile
// applies from the next file on.
//
// format: the index of the main window's format list: 0 MP3 (the encoder is configured, then
// attached to the writer), 1 WAV, 2 WMA, 3 OGG, 5 FLAC, 6 Opus, 7 M4A (AAC). Any other value,
// RM included, touches neither component. commandLine: extra encoder options for MP3; passed
// whole when not empty.
//
// A stored value outside its key's range (a hand-edited file, or -1 saved from
// a list without a selection) is taken as the key's default; a bit rate or
// level beyond its scale as the nearest end. Either is told as a warning. A component that
// refuses a value raises; the settings after it are then not made.
void ApplyEncoderSettings(int format, const SettingsStore& settings, IAudioFile2LameEnc& encoder,
                          IAudioFile2& writer, const std::string& commandLine);

}  // namespace varnel
