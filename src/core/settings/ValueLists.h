#pragma once

#include <array>
#include <string_view>

namespace varnel {

// The lists behind the settings that are stored as an index. The number lists
// turn a stored index into what the encoder takes; the text lists are what the
// settings dialog shows, index for index.

inline constexpr std::array<int, 9> kSampleRates = {8000,  11025, 12000, 16000, 22050,
                                                    24000, 32000, 44100, 48000};
inline constexpr std::array<std::string_view, 9> kSampleRateTexts = {
    "8000 Hz",  "11025 Hz", "12000 Hz", "16000 Hz", "22050 Hz",
    "24000 Hz", "32000 Hz", "44100 Hz", "48000 Hz"};

// kbit/s
inline constexpr std::array<int, 15> kBitrates = {8,   16,  24,  32,  48,  64,  80, 96,
                                                  112, 128, 160, 192, 224, 256, 320};
inline constexpr std::array<std::string_view, 15> kBitrateTexts = {
    "8 Kbps",   "16 Kbps",  "24 Kbps",  "32 Kbps",  "48 Kbps",  "64 Kbps",  "80 Kbps", "96 Kbps",
    "112 Kbps", "128 Kbps", "160 Kbps", "192 Kbps", "224 Kbps", "256 Kbps", "320 Kbps"};

inline constexpr std::array<int, 2> kBitsPerSample = {8, 16};
inline constexpr std::array<std::string_view, 2> kBitsPerSampleTexts = {"8 bps", "16 bps"};

// Index + 1 is the channel count.
inline constexpr std::array<std::string_view, 2> kChannelTexts = {"Mono", "Stereo"};

// Index 0 is one channel; 1 to 4 are the encoder's stereo modes.
inline constexpr std::array<std::string_view, 5> kMp3ChannelModeTexts = {
    "Mono", "Stereo", "Joint Stereo", "Forced Joint Stereo", "Dual Channels"};

// Index i means i + 1 seconds; the file stores the seconds.
inline constexpr int kMaxFadeSeconds = 20;
inline constexpr std::array<std::string_view, kMaxFadeSeconds> kFadeTimeTexts = {
    "1s",  "2s",  "3s",  "4s",  "5s",  "6s",  "7s",  "8s",  "9s",  "10s",
    "11s", "12s", "13s", "14s", "15s", "16s", "17s", "18s", "19s", "20s"};

// Index + 1 is the encoder's method: -1 none, 0 default, 1 old, 2 new, 3 mtrh.
inline constexpr std::array<std::string_view, 5> kVbrMethodTexts = {"None", "Default", "Old", "New",
                                                                    "MTRH"};

// The Opus bit rate modes, index for index as the encoder takes them.
inline constexpr std::array<std::string_view, 3> kOpusModeTexts = {"VBR", "Constrained VBR", "CBR"};

inline constexpr std::array<std::string_view, 4> kAthControlTexts = {"default", "only", "disabled",
                                                                     "only for short blocks"};

inline constexpr std::array<std::string_view, 3> kDeEmphasisTexts = {"default", "0/15 microseconds",
                                                                     "citt j.17"};

// Index + 1 is the preset number the encoder takes.
inline constexpr std::array<std::string_view, 11> kPresetTexts = {
    "Phone", "SW", "AM", "FM", "Voice", "Radio", "Type", "HiFi", "CD", "Studio", "R3Mix"};
inline constexpr std::array<std::string_view, 5> kAltPresetTexts = {
    "Fast Standard", "Standard", "Fast Extreme", "Extreme", "Insane"};

// 0 CD quality, 1 best quality, 2 custom.
inline constexpr std::array<std::string_view, 3> kWavModeTexts = {
    "CD quality WAV format.", "Best good quality WAV format.", "Custom WAV format."};

// Index + 1 is the writer's profile number. The text is all that is known of a
// profile; 20 and 22 read alike but are different profiles.
inline constexpr std::array<std::string_view, 47> kWmaProfileTexts = {
    "WMA9 48KHz, 192Kbps, Stereo, CBR",    // 0
    "WMA9 48KHz, 160Kbps, Stereo, CBR",    // 1
    "WMA9 48KHz, 128Kbps, Stereo, CBR",    // 2
    "WMA9 48KHz, 96Kbps, Stereo, CBR",     // 3
    "WMA9 48KHz, 64Kbps, Stereo, CBR",     // 4
    "WMA9 44KHz, 320Kbps, Stereo, CBR",    // 5
    "WMA9 44KHz, 256Kbps, Stereo, CBR",    // 6
    "WMA9 44KHz, 192Kbps, Stereo, CBR",    // 7
    "WMA9 44KHz, 160Kbps, Stereo, CBR",    // 8
    "WMA9 44KHz, 128Kbps, Stereo, CBR",    // 9
    "WMA9 44KHz, 96Kbps, Stereo, CBR",     // 10
    "WMA9 44KHz, 80Kbps, Stereo, CBR",     // 11
    "WMA9 44KHz, 64Kbps, Stereo, CBR",     // 12
    "WMA9 44KHz, 48Kbps, Stereo, CBR",     // 13
    "WMA9 44KHz, 32Kbps, Stereo, CBR",     // 14
    "WMA9 44KHz, 48Kbps, Mono, CBR",       // 15
    "WMA9 44KHz, 32Kbps, Mono, CBR",       // 16
    "WMA9 44KHz, 20Kbps, Mono, CBR",       // 17
    "WMA9 32KHz, 48Kbps, Stereo, CBR",     // 18
    "WMA9 32KHz, 40Kbps, Stereo, CBR",     // 19
    "WMA9 32KHz, 32Kbps, Stereo, CBR",     // 20
    "WMA9 32KHz, 20Kbps, Mono, CBR",       // 21
    "WMA9 32KHz, 32Kbps, Stereo, CBR",     // 22
    "WMA9 32KHz, 22Kbps, Stereo, CBR",     // 23
    "WMA9 22KHz, 20Kbps, Stereo, CBR",     // 24
    "WMA9 22KHz, 20Kbps, Mono, CBR",       // 25
    "WMA9 22KHz, 16Kbps, Mono, CBR",       // 26
    "WMA9 16KHz, 20Kbps, Stereo, CBR",     // 27
    "WMA9 16KHz, 16Kbps, Stereo, CBR",     // 28
    "WMA9 16KHz, 16Kbps, Mono, CBR",       // 29
    "WMA9 16KHz, 12Kbps, Mono, CBR",       // 30
    "WMA9 16KHz, 10Kbps, Mono, CBR",       // 31
    "WMA9 11KHz, 10Kbps, Mono, CBR",       // 32
    "WMA9 11KHz, 8Kbps, Mono, CBR",        // 33
    "WMA9 8KHz,  12Kbps, Stereo, CBR",     // 34
    "WMA9 8KHz,  8Kbps, Mono, CBR",        // 35
    "WMA9 8KHz,  6Kbps, Mono, CBR",        // 36
    "WMA9 8KHz,  5Kbps, Mono, CBR",        // 37
    "WMA9 48KHz, Stereo, VBR Quality 98",  // 38
    "WMA9 48KHz, Stereo, VBR Quality 90",  // 39
    "WMA9 44KHz, Stereo, VBR Quality 98",  // 40
    "WMA9 44KHz, Stereo, VBR Quality 90",  // 41
    "WMA9 44KHz, Stereo, VBR Quality 75",  // 42
    "WMA9 44KHz, Stereo, VBR Quality 50",  // 43
    "WMA9 44KHz, Stereo, VBR Quality 25",  // 44
    "WMA9 44KHz, Stereo, VBR Quality 10",  // 45
    "WMA9 44KHz, Stereo, Lossless",        // 46
};

}  // namespace varnel
