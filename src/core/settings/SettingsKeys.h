#pragma once

#include <array>
#include <climits>
#include <string>
#include <string_view>
#include <variant>

#include "settings/ValueLists.h"

namespace varnel {

// A key of the settings file with its type and the value a reader gets when the
// key is missing. Every key is spelled once, below; code names keys by these
// constants, never by their text.

struct StringKey {
    std::string_view section;
    std::string_view name;
    std::string (*defaultValue)();  // computed: it may depend on the user's folders
};

struct IntegerKey {
    std::string_view section;
    std::string_view name;
    int defaultValue;
    // The values that mean something; list indexes range over their list.
    int min;
    int max;

    constexpr bool accepts(int value) const { return value >= min && value <= max; }
};

struct BoolKey {
    std::string_view section;
    std::string_view name;
    bool defaultValue;
};

using AnyKey = std::variant<const StringKey*, const IntegerKey*, const BoolKey*>;

// The user's music folder: where converted files go until the user picks a folder.
std::string defaultOutputFolder();

namespace keys {

template <typename List>
constexpr int lastIndex(const List& list) {
    return static_cast<int>(list.size()) - 1;
}

inline constexpr int kFilterHzMax = 48000;

inline constexpr StringKey kMainPath{"Main", "Path", &defaultOutputFolder};
// Where Add files opens: the folder files were added from last. Written by
// each add, so neither start-up nor the dialog has it among theirs.
inline constexpr StringKey kAddFilesFolder{"Main", "AddFilesFolder", &defaultOutputFolder};

inline constexpr BoolKey kFadeIn{"Fade", "In", false};
inline constexpr BoolKey kFadeOut{"Fade", "Out", false};
inline constexpr IntegerKey kFadeInTime{"Fade", "Intime", 17, 1, kMaxFadeSeconds};
inline constexpr IntegerKey kFadeOutTime{"Fade", "Outtime", 17, 1, kMaxFadeSeconds};

inline constexpr IntegerKey kMp3Bitrate{"mp3", "bitrate", 9, 0, lastIndex(kBitrates)};
inline constexpr IntegerKey kMp3Channel{"mp3", "channel", 1, 0, lastIndex(kMp3ChannelModeTexts)};
inline constexpr IntegerKey kMp3Frequency{"mp3", "frequency", 7, 0, lastIndex(kSampleRates)};
inline constexpr IntegerKey kMp3Quality{"mp3", "quality", 5, 0, 9};

inline constexpr IntegerKey kVbrCodingMethod{"MP3VBR", "Coding Method", 0, 0,
                                             lastIndex(kVbrMethodTexts)};
inline constexpr IntegerKey kVbrBitrate{"MP3VBR", "vbr bitrate", 9, 0, lastIndex(kBitrates)};
inline constexpr IntegerKey kVbrQuality{"MP3VBR", "vbr quality", 5, 0, 9};
inline constexpr BoolKey kVbrHeader{"MP3VBR", "vbrck", true};
inline constexpr BoolKey kVbrEnforceMinBitrate{"MP3VBR", "semb", false};

inline constexpr BoolKey kHighpassOn{"MP3Filt", "chHFilt", false};
inline constexpr BoolKey kLowpassOn{"MP3Filt", "chLFilt", false};
inline constexpr IntegerKey kHighpassFrequency{"MP3Filt", "udHFiltF", 30, 0, kFilterHzMax};
inline constexpr IntegerKey kHighpassWidth{"MP3Filt", "udHFiltW", 5, 0, kFilterHzMax};
inline constexpr IntegerKey kLowpassFrequency{"MP3Filt", "udLFiltF", 15160, 0, kFilterHzMax};
inline constexpr IntegerKey kLowpassWidth{"MP3Filt", "udLFiltW", 750, 0, kFilterHzMax};

inline constexpr BoolKey kBitReservoir{"MP3Expert", "Bit", true};
inline constexpr BoolKey kShortBlocks{"MP3Expert", "short", true};
inline constexpr BoolKey kAllowDiffBlockTypes{"MP3Expert", "allow", false};
inline constexpr BoolKey kIsoCompliance{"MP3Expert", "comply", false};
inline constexpr BoolKey kCrcChecksums{"MP3Expert", "crc", false};
inline constexpr IntegerKey kAthControl{"MP3Expert", "ath", 0, 0, lastIndex(kAthControlTexts)};
inline constexpr IntegerKey kDeEmphasis{"MP3Expert", "de", 0, 0, lastIndex(kDeEmphasisTexts)};

inline constexpr BoolKey kPresetOn{"MP3Prest", "preset", false};
inline constexpr BoolKey kAltPresetOn{"MP3Prest", "alt", false};
inline constexpr IntegerKey kPreset{"MP3Prest", "rg_prest", 0, 0, lastIndex(kPresetTexts)};
inline constexpr IntegerKey kAltPreset{"MP3Prest", "rg_alt", 0, 0, lastIndex(kAltPresetTexts)};

inline constexpr IntegerKey kWavMode{"wav", "mode", 0, 0, lastIndex(kWavModeTexts)};
inline constexpr IntegerKey kWavBits{"wav", "bit", 1, 0, lastIndex(kBitsPerSample)};
inline constexpr IntegerKey kWavChannel{"wav", "channel", 1, 0, lastIndex(kChannelTexts)};
inline constexpr IntegerKey kWavFrequency{"wav", "frequency", 7, 0, lastIndex(kSampleRates)};

inline constexpr IntegerKey kWmaProfile{"wma", "format", 9, 0, lastIndex(kWmaProfileTexts)};

inline constexpr IntegerKey kOggChannel{"ogg", "channel", 1, 0, lastIndex(kChannelTexts)};
inline constexpr IntegerKey kOggFrequency{"ogg", "frequency", 7, 0, lastIndex(kSampleRates)};
inline constexpr IntegerKey kOggBitrate{"ogg", "bitrate", 9, 0, lastIndex(kBitrates)};
inline constexpr IntegerKey kOggMaxBitrate{"ogg", "max bitrate", 9, 0, lastIndex(kBitrates)};
inline constexpr IntegerKey kOggMinBitrate{"ogg", "min bitrate", 9, 0, lastIndex(kBitrates)};
inline constexpr IntegerKey kOggQuality{"ogg", "quality", 300, 0, 1000};
inline constexpr BoolKey kOggVbr{"ogg", "oggvbr", false};
inline constexpr BoolKey kOggQualityMode{"ogg", "oggquality", false};

// The encoders of today's libraries take numbers, not list indexes.
inline constexpr IntegerKey kFlacLevel{"flac", "level", 5, 0, 8};
inline constexpr IntegerKey kOpusBitrate{"opus", "bitrate", 128, 6, 510};  // kbit/s
inline constexpr IntegerKey kOpusMode{"opus", "mode", 0, 0, lastIndex(kOpusModeTexts)};
inline constexpr IntegerKey kAacBitrate{"aac", "bitrate", 192, 32, 320};  // kbit/s

// An index into the codec list the video component reports, so its end is
// known only at run time.
inline constexpr IntegerKey kRmCodec{"Rm", "format", 0, 0, INT_MAX};

// How many rows a batch converts at once; 0 stands for one a processor.
inline constexpr int kMaxJobs = 64;
inline constexpr IntegerKey kJobs{"Main", "Jobs", 0, 0, kMaxJobs};

// A source without a picture of its own takes cover.jpg, folder.jpg or
// front.jpg (or .png) from its folder.
inline constexpr BoolKey kCoverFiles{"Main", "CoverFiles", false};

// A row that fails is marked and the window's run goes on with the others;
// off, the run ends at the failure.
inline constexpr BoolKey kKeepGoing{"Main", "KeepGoing", true};

// Where the main window was when it closed, restored at the next start when
// that place is on a screen. A width or height of 0: never stored.
inline constexpr int kMaxWindowCoordinate = 1 << 20;
inline constexpr IntegerKey kWindowLeft{"Window", "Left", 0, -kMaxWindowCoordinate,
                                        kMaxWindowCoordinate};
inline constexpr IntegerKey kWindowTop{"Window", "Top", 0, -kMaxWindowCoordinate,
                                       kMaxWindowCoordinate};
inline constexpr IntegerKey kWindowWidth{"Window", "Width", 0, 0, kMaxWindowCoordinate};
inline constexpr IntegerKey kWindowHeight{"Window", "Height", 0, 0, kMaxWindowCoordinate};
inline constexpr BoolKey kWindowMaximized{"Window", "Maximized", false};
// The job list's columns that are hidden until the user asks for them.
inline constexpr BoolKey kOutputColumn{"Window", "OutputColumn", false};
inline constexpr BoolKey kLoudnessColumn{"Window", "LoudnessColumn", false};

// How outputs are named: a pattern of tag fields, and what happens when the
// name is taken (0 the next free name, 1 skip the row, 2 replace an older output).
std::string defaultNamePattern();
inline constexpr StringKey kNamePattern{"Main", "NamePattern", &defaultNamePattern};
inline constexpr IntegerKey kExisting{"Main", "Existing", 0, 0, 2};
// Loudness. Tags: ReplayGain tags measured on the samples a conversion
// encodes (0 none, 1 the track's, 2 the track's and the album's; a file of an
// older version holds 0 or 1). Peak: 0 the true peak, 1 the sample peak.
// Normalise brings outputs to Target LUFS, each track or each album as one,
// with peaks held under Ceiling (tenths of a dB).
inline constexpr IntegerKey kLoudnessTags{"Loudness", "Tags", 0, 0, 2};
inline constexpr IntegerKey kLoudnessPeak{"Loudness", "Peak", 0, 0, 1};
inline constexpr BoolKey kNormalise{"Loudness", "Normalise", false};
inline constexpr IntegerKey kNormaliseTarget{"Loudness", "Target", -18, -40, -5};
inline constexpr BoolKey kNormaliseAlbum{"Loudness", "Album", false};
inline constexpr IntegerKey kLoudnessCeiling{"Loudness", "Ceiling", -10, -90, 0};
// The job list is kept across restarts.
inline constexpr BoolKey kRememberList{"Main", "RememberList", true};
// Add Folder takes the files of sub-folders too.
inline constexpr BoolKey kAddSubFolders{"Main", "SubFolders", false};

// The keys that start-up reads and close writes; the dialog leaves them alone.
// clang-format off
inline constexpr std::array<AnyKey, 5> kMainWindowKeys = {
    &kMainPath, &kFadeIn, &kFadeOut, &kFadeInTime, &kFadeOutTime,
};

// The keys the settings dialog loads and saves, in the order it saves them.
inline constexpr std::array<AnyKey, 56> kDialogKeys = {
    &kRmCodec,
    &kMp3Bitrate, &kMp3Channel, &kMp3Frequency, &kMp3Quality,
    &kVbrCodingMethod, &kVbrBitrate, &kVbrQuality, &kVbrHeader, &kVbrEnforceMinBitrate,
    &kHighpassOn, &kLowpassOn, &kHighpassFrequency, &kHighpassWidth, &kLowpassFrequency,
    &kLowpassWidth,
    &kBitReservoir, &kShortBlocks, &kAllowDiffBlockTypes, &kIsoCompliance, &kCrcChecksums,
    &kAthControl, &kDeEmphasis,
    &kPresetOn, &kAltPresetOn, &kPreset, &kAltPreset,
    &kWavMode, &kWavBits, &kWavChannel, &kWavFrequency,
    &kWmaProfile,
    &kOggChannel, &kOggFrequency, &kOggBitrate, &kOggMaxBitrate, &kOggMinBitrate, &kOggQuality,
    &kOggVbr, &kOggQualityMode,
    &kJobs, &kCoverFiles, &kKeepGoing, &kNamePattern, &kExisting,
    &kFlacLevel, &kOpusBitrate, &kOpusMode, &kAacBitrate,
    &kRememberList,
    &kLoudnessTags, &kLoudnessPeak, &kNormalise, &kNormaliseTarget, &kNormaliseAlbum,
    &kLoudnessCeiling,
};
// clang-format on

template <std::size_t N, std::size_t M>
constexpr std::array<AnyKey, N + M> join(const std::array<AnyKey, N>& a,
                                         const std::array<AnyKey, M>& b) {
    std::array<AnyKey, N + M> all{};
    for (std::size_t i = 0; i < N; ++i) {
        all[i] = a[i];
    }
    for (std::size_t i = 0; i < M; ++i) {
        all[N + i] = b[i];
    }
    return all;
}

// Every key of the file.
inline constexpr auto kAllKeys = join(kMainWindowKeys, kDialogKeys);

}  // namespace keys

// The number of processors, 1 to kMaxJobs: how many rows a batch converts at
// once unless told otherwise.
int processorCount();

// Section and name of any key.
std::string_view keySection(const AnyKey& key);
std::string_view keyName(const AnyKey& key);

}  // namespace varnel
