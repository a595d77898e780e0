#pragma once

#include <array>
#include <string_view>

namespace varnel {

// Output format index: the item of the format list.
enum OutputFormatIndex {
    kFormatMp3 = 0,
    kFormatWav = 1,
    kFormatWma = 2,
    kFormatOgg = 3,
    kFormatRm = 4,
    kFormatFlac = 5,
    kFormatOpus = 6,
    kFormatM4a = 7
};

// One output format as every part of the program names it.
struct OutputFormatInfo {
    OutputFormatIndex index;
    std::string_view name;       // on the command line: "mp3"
    std::string_view extension;  // of the files written: ".mp3"
    std::string_view text;       // in the window's format list: "MP3"
};

// The formats in the order of the format list, so that kOutputFormats[i].index == i.
inline constexpr std::array<OutputFormatInfo, 8> kOutputFormats{{
    {kFormatMp3, "mp3", ".mp3", "MP3"},
    {kFormatWav, "wav", ".wav", "WAV"},
    {kFormatWma, "wma", ".wma", "WMA"},
    {kFormatOgg, "ogg", ".ogg", "OGG"},
    {kFormatRm, "rm", ".rm", "RM"},
    {kFormatFlac, "flac", ".flac", "FLAC"},
    {kFormatOpus, "opus", ".opus", "Opus"},
    {kFormatM4a, "m4a", ".m4a", "M4A"},
}};

// The format of a name in any case ("mp3", "WAV"); raises Error naming it
// when there is none.
const OutputFormatInfo& outputFormatNamed(std::string_view name);

}  // namespace varnel
