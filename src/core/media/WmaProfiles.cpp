#include "media/WmaProfiles.h"

#include <array>
#include <string>

#include "base/Error.h"

namespace varnel::media {
namespace {

// FFmpeg's wmav2 encoder writes constant bit rates only, of at least
// 24 kbit/s. So:
// - profiles named below 24 kbit/s are written at 24 kbit/s, at their rate
//   and channels;
// - the VBR quality profiles become the constant bit rate that such a
//   quality gives on music: 98 -> 256, 90 -> 192, 75 -> 128, 50 -> 96,
//   25 -> 64, 10 -> 48 kbit/s;
// - Lossless becomes the highest rate of the list, 44.1 kHz stereo 320 kbit/s.
constexpr const char* kAtLeast24 = "written at 24 kbit/s, the least the WMA encoder takes";
constexpr const char* kVbr = "constant bit rate for the quality, the WMA encoder has no VBR";
constexpr const char* kLossless = "320 kbit/s, the WMA encoder has no lossless mode";

constexpr std::array<WmaProfile, 47> kProfiles = {{
    {48000, 2, 192, ""},         //  1 WMA9 48KHz, 192Kbps, Stereo, CBR
    {48000, 2, 160, ""},         //  2 WMA9 48KHz, 160Kbps, Stereo, CBR
    {48000, 2, 128, ""},         //  3 WMA9 48KHz, 128Kbps, Stereo, CBR
    {48000, 2, 96, ""},          //  4 WMA9 48KHz, 96Kbps, Stereo, CBR
    {48000, 2, 64, ""},          //  5 WMA9 48KHz, 64Kbps, Stereo, CBR
    {44100, 2, 320, ""},         //  6 WMA9 44KHz, 320Kbps, Stereo, CBR
    {44100, 2, 256, ""},         //  7 WMA9 44KHz, 256Kbps, Stereo, CBR
    {44100, 2, 192, ""},         //  8 WMA9 44KHz, 192Kbps, Stereo, CBR
    {44100, 2, 160, ""},         //  9 WMA9 44KHz, 160Kbps, Stereo, CBR
    {44100, 2, 128, ""},         // 10 WMA9 44KHz, 128Kbps, Stereo, CBR
    {44100, 2, 96, ""},          // 11 WMA9 44KHz, 96Kbps, Stereo, CBR
    {44100, 2, 80, ""},          // 12 WMA9 44KHz, 80Kbps, Stereo, CBR
    {44100, 2, 64, ""},          // 13 WMA9 44KHz, 64Kbps, Stereo, CBR
    {44100, 2, 48, ""},          // 14 WMA9 44KHz, 48Kbps, Stereo, CBR
    {44100, 2, 32, ""},          // 15 WMA9 44KHz, 32Kbps, Stereo, CBR
    {44100, 1, 48, ""},          // 16 WMA9 44KHz, 48Kbps, Mono, CBR
    {44100, 1, 32, ""},          // 17 WMA9 44KHz, 32Kbps, Mono, CBR
    {44100, 1, 24, kAtLeast24},  // 18 WMA9 44KHz, 20Kbps, Mono, CBR
    {32000, 2, 48, ""},          // 19 WMA9 32KHz, 48Kbps, Stereo, CBR
    {32000, 2, 40, ""},          // 20 WMA9 32KHz, 40Kbps, Stereo, CBR
    {32000, 2, 32, ""},          // 21 WMA9 32KHz, 32Kbps, Stereo, CBR
    {32000, 1, 24, kAtLeast24},  // 22 WMA9 32KHz, 20Kbps, Mono, CBR
    {32000, 2, 32, ""},          // 23 WMA9 32KHz, 32Kbps, Stereo, CBR (same as 21)
    {32000, 2, 24, kAtLeast24},  // 24 WMA9 32KHz, 22Kbps, Stereo, CBR
    {22050, 2, 24, kAtLeast24},  // 25 WMA9 22KHz, 20Kbps, Stereo, CBR
    {22050, 1, 24, kAtLeast24},  // 26 WMA9 22KHz, 20Kbps, Mono, CBR
    {22050, 1, 24, kAtLeast24},  // 27 WMA9 22KHz, 16Kbps, Mono, CBR
    {16000, 2, 24, kAtLeast24},  // 28 WMA9 16KHz, 20Kbps, Stereo, CBR
    {16000, 2, 24, kAtLeast24},  // 29 WMA9 16KHz, 16Kbps, Stereo, CBR
    {16000, 1, 24, kAtLeast24},  // 30 WMA9 16KHz, 16Kbps, Mono, CBR
    {16000, 1, 24, kAtLeast24},  // 31 WMA9 16KHz, 12Kbps, Mono, CBR
    {16000, 1, 24, kAtLeast24},  // 32 WMA9 16KHz, 10Kbps, Mono, CBR
    {11025, 1, 24, kAtLeast24},  // 33 WMA9 11KHz, 10Kbps, Mono, CBR
    {11025, 1, 24, kAtLeast24},  // 34 WMA9 11KHz, 8Kbps, Mono, CBR
    {8000, 2, 24, kAtLeast24},   // 35 WMA9 8KHz, 12Kbps, Stereo, CBR
    {8000, 1, 24, kAtLeast24},   // 36 WMA9 8KHz, 8Kbps, Mono, CBR
    {8000, 1, 24, kAtLeast24},   // 37 WMA9 8KHz, 6Kbps, Mono, CBR
    {8000, 1, 24, kAtLeast24},   // 38 WMA9 8KHz, 5Kbps, Mono, CBR
    {48000, 2, 256, kVbr},       // 39 WMA9 48KHz, Stereo, VBR Quality 98
    {48000, 2, 192, kVbr},       // 40 WMA9 48KHz, Stereo, VBR Quality 90
    {44100, 2, 256, kVbr},       // 41 WMA9 44KHz, Stereo, VBR Quality 98
    {44100, 2, 192, kVbr},       // 42 WMA9 44KHz, Stereo, VBR Quality 90
    {44100, 2, 128, kVbr},       // 43 WMA9 44KHz, Stereo, VBR Quality 75
    {44100, 2, 96, kVbr},        // 44 WMA9 44KHz, Stereo, VBR Quality 50
    {44100, 2, 64, kVbr},        // 45 WMA9 44KHz, Stereo, VBR Quality 25
    {44100, 2, 48, kVbr},        // 46 WMA9 44KHz, Stereo, VBR Quality 10
    {44100, 2, 320, kLossless},  // 47 WMA9 44KHz, Stereo, Lossless
}};

}  // namespace

std::span<const WmaProfile> wmaProfiles() {
    return kProfiles;
}

const WmaProfile& wmaProfile(int number) {
    if (number < 1 || number > static_cast<int>(kProfiles.size())) {
        throw SettingsError("There is no WMA profile " + std::to_string(number) + " (1 to " +
                            std::to_string(kProfiles.size()) + ")");
    }
    return kProfiles[static_cast<std::size_t>(number - 1)];
}

}  // namespace varnel::media
