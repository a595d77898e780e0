#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "media/IAudioFile2LameEnc.h"

struct lame_global_struct;

namespace varnel::media {

struct LameCloser {
    void operator()(lame_global_struct* lame) const;
};
using LamePtr = std::unique_ptr<lame_global_struct, LameCloser>;

// A LAME encoder ready for its first samples, which it takes at sampleRate
// with `channels` channels; it does no resampling of its own.
struct LameStream {
    LamePtr lame;
    int sampleRate = 0;
    int channels = 0;
};

// Replays the settings in order onto a new LAME encoder: a later setting
// overrides what an earlier one or a preset did. Without a SampleRate the
// input rate is kept (the nearest MP3 rate if it is none), without a channel
// choice the input's channels (at most two). Raises SettingsError naming
// target for a value LAME cannot take.
LameStream setUpLame(const LameSettings& settings, int inputRate, int inputChannels,
                     const std::filesystem::path& target);

// What is wrong with a setting's value ("Quality must be 0 to 9, not 12"),
// or empty when LAME can take it. A command line is checked by parsing it.
std::string lameSettingProblem(const LameSetting& setting);

bool isMp3SampleRate(int hz);
int nearestMp3SampleRate(double hz);

}  // namespace varnel::media
