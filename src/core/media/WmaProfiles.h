#pragma once

#include <span>

namespace varnel::media {

// What a WMA profile number stands for in the files we write. Profiles that
// FFmpeg's WMA encoder cannot make as named carry a note of what they give.
struct WmaProfile {
    int sampleRate;  // Hz
    int channels;
    int bitrate;       // kbit/s, constant
    const char* note;  // empty when the profile is written as named
};

// All profiles; profile number n is element n - 1.
std::span<const WmaProfile> wmaProfiles();

// Profile number 1..47; raises SettingsError for any other.
const WmaProfile& wmaProfile(int number);

}  // namespace varnel::media
