/*
 * Turns raw values into the texts the job list shows and the names it writes: playing times,
 * sizes, captions made from titles, and sets of extensions grouped by what is done with a file. A
 * caption goes through makeFileNameSafe and then trimBlanksAndControls, in that order. The
 * extension tests nest: hasReadableTags takes isTaggedExtension's set and more, and
 * isFolderExtension borrows from hasReadableTags.
 */
#include "joblist/JobTexts.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace varnel {

std::string formatPlayingTime(std::int32_t milliseconds) {
    const std::int32_t s = milliseconds / 1000;
    const std::int32_t hours = s / 3600;
    // Minutes come from what is left after whole hours: 3,723,500 ms gives s = 3723, hours 1,
    // minutes (3723 - 3600) / 60 = 2 and seconds 3, so "01:02:03"; the leftover 500 ms is dropped.
    const std::int32_t minutes = (s - hours * 3600) / 60;
    const std::int32_t seconds = s % 60;
    char text[48];
    // %.2d pads to two digits but never cuts, so 100 hours prints as "100:00:00".
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", hours, minutes, seconds);
    return text;
}

std::string makeFileNameSafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters, NUL among them, have no place in a file name.
        if (u >= 0x20 && u != 0x7F &&
            std::string_view("*?|:\"/\\<>").find(c) == std::string_view::npos) {
            // Unwanted characters are dropped, not replaced: "AC/DC" becomes "ACDC".
            safe.push_back(c);
        }
    }
    return safe;
}

bool isUnusableFileTitle(std::string_view title) {
    // An empty view has no non-dot character either, so "" counts as unusable, as do "." and
    // "...".
    return title.find_first_not_of('.') == std::string_view::npos;
}

std::string captionForTitle(std::string_view title) {
    // Trimming comes after the removal so that blanks the removal uncovers go too: " :x " becomes
    // " x " and then "x".
    return trimBlanksAndControls(makeFileNameSafe(title));
}

std::string trimBlanksAndControls(std::string_view text) {
    // Bytes of multi-byte UTF-8 characters are above 0x7F and never trimmed.
    const auto blank = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first])) {
        ++first;
    }
    while (last > first && blank(text[last - 1])) {
        --last;
    }
    return std::string(text.substr(first, last - first));
}

std::string sizeText(std::uintmax_t bytes) {
    // 3,690,987 bytes / 1024 / 1024 is about 3.52, printed as "3.52MB".
    const double mebibytes = static_cast<double>(bytes) / 1024.0 / 1024.0;
    char text[64];
    // Beyond five digits before the point the number goes to exponent form.
    if (mebibytes >= 99999.995) {
        std::snprintf(text, sizeof text, "%.4E", mebibytes);
    } else {
        std::snprintf(text, sizeof text, "%.2f", mebibytes);
    }
    return std::string(text) + "MB";
}

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view ext) {
    return std::find(set.begin(), set.end(), ext) != set.end();
}

}  // namespace

bool isAudioExtension(std::string_view ext) {
    static constexpr std::array<std::string_view, 7> set = {".mp3", ".wma", ".ogg", ".wav",
                                                            ".vox", ".raw", ".dsp"};
    return contains(set, ext);
}

bool isFolderExtension(std::string_view ext) {
    static constexpr std::array<std::string_view, 13> set = {
        ".mp3", ".wav", ".ogg", ".wma", ".rm",  ".vox", ".rmvb",
        ".asf", ".wmv", ".asx", ".avi", ".mpg", ".mpeg"};
    // The tagged audio containers of today's libraries come along too.
    return contains(set, ext) || (hasReadableTags(ext) && ext != ".mp4");
}

bool isTaggedExtension(std::string_view ext) {
    static constexpr std::array<std::string_view, 6> set = {".mp3",  ".ogg",  ".wma",
                                                            ".flac", ".opus", ".m4a"};
    return contains(set, ext);
}

bool hasReadableTags(std::string_view ext) {
    static constexpr std::array<std::string_view, 13> set = {
        ".flac", ".opus", ".oga",  ".m4a", ".m4b", ".mp4", ".aac",
        ".aiff", ".aif",  ".aifc", ".wv",  ".ape", ".mpc"};
    return isTaggedExtension(ext) || contains(set, ext);
}

}  // namespace varnel
