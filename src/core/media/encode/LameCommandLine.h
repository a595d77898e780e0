#pragma once

#include <string>
#include <vector>

namespace varnel::media {

// One option of LAME's command line, reduced to what it does to the encoder.
struct LameOption {
    enum class Kind {
        Bitrate,         // -b kbit/s: the constant bit rate, and the VBR minimum
        MaxBitrate,      // -B kbit/s: the VBR maximum
        VbrQuality,      // -V 0..9.999, switches VBR on
        Quality,         // -q 0..9, -h (2), -f (7)
        Mode,            // -m: value is the letter s, j, f, d or m
        Crc,             // -p
        Abr,             // --abr kbit/s
        Cbr,             // --cbr
        VbrMethod,       // -v, --vbr-new, --vbr-old: value is LAME's vbr_mode
        Preset,          // --preset: value is LAME's preset number
        CbrPreset,       // --preset cbr kbit/s
        Lowpass,         // --lowpass: Hz, -1 off
        Highpass,        // --highpass: Hz, -1 off
        LowpassWidth,    // Hz
        HighpassWidth,   // Hz
        Resample,        // --resample: output rate in Hz
        NoReservoir,     // --nores
        StrictIso,       // --strictly-enforce-ISO
        NoAth,           // --noath
        AthOnly,         // --athonly
        AthShort,        // --athshort
        NsSafeJoint,     // --nssafejoint
        HardMinBitrate,  // -F
        NoInfoTag,       // -t
        Emphasis,        // -e n/5/c: value is LAME's emphasis code 0, 1 or 3
    };
    Kind kind;
    double value = 0;

    bool operator==(const LameOption&) const = default;
};

// Parses options in LAME's command-line syntax. Blanks, tabs and line breaks
// separate words. Raises SettingsError naming the first option it does not
// know ("Unknown MP3 encoder option: --foo") or whose value is malformed
// ("Bad value for -b: x").
std::vector<LameOption> parseLameCommandLine(const std::string& text);

}  // namespace varnel::media
