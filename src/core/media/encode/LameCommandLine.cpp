/*
 * Turns a LAME-style option string into a list of LameOption entries, each a kind and a number.
 * Parser splits the text on whitespace and walks the words once: a word starting with "--" is a
 * long option, "-" followed by letters is one or more short options, and anything else is refused.
 * Options with a value take the next word through value(), so every branch moves the shared cursor
 * next_. Values are checked and converted here, into Hz, bit rates or LAME constants, and any bad
 * word raises SettingsError, so a returned list holds every option in the order given.
 */
#include "media/encode/LameCommandLine.h"

#include <lame/lame.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "base/Error.h"
#include "media/encode/LameSetup.h"

namespace varnel::media {
namespace {

using Kind = LameOption::Kind;

// Casts to unsigned char before tolower, which is undefined for negative char values.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

[[noreturn]] void badValue(const std::string& option, const std::string& value) {
    throw SettingsError("Bad value for " + option + ": " + value);
}

// The whole word must be a number: trailing text such as "44k", infinity and NaN are all refused.
std::optional<double> number(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

int integer(const std::string& option, const std::string& text, int lowest, int highest) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < lowest || value > highest) {
        badValue(option, text);
    }
    return value;
}

int bitrate(const std::string& option, const std::string& text) {
    return integer(option, text, 8, 320);
}

// LAME takes filter frequencies in kHz, or in Hz from 50 on; below zero turns
// the filter off.
double filterFrequency(const std::string& option, const std::string& text) {
    const std::optional<double> value = number(text);
    // Example: "16" is 16 kHz and becomes 16000, "50" stays 50 Hz, "-1" turns the filter off, and
    // 0 or anything over 50000 is refused.
    if (!value || (*value >= 0 && (*value < 0.001 || *value > 50000))) {
        badValue(option, text);
    }
    if (*value < 0) {
        return -1;
    }
    return std::round(*value < 50 ? *value * 1000 : *value);
}

double filterWidth(const std::string& option, const std::string& text) {
    const std::optional<double> value = number(text);
    if (!value || *value < 0 || *value > 50) {
        badValue(option, text);
    }
    // Widths are given in kHz only: "0.5" becomes 500 Hz.
    return std::round(*value * 1000);
}

// "44.1", "44" or "44100" all mean 44100 Hz.
double resampleRate(const std::string& option, const std::string& text) {
    const std::optional<double> value = number(text);
    if (!value || *value <= 0) {
        badValue(option, text);
    }
    // Example: "44.1" and "44100" both give 44100 Hz before snapping; a value 1000 Hz or more from
    // its nearest MP3 rate is refused.
    const double hz = *value >= 1000 ? *value : *value * 1000;
    const int nearest = nearestMp3SampleRate(hz);
    if (std::abs(nearest - hz) >= 1000) {
        badValue(option, text);
    }
    return nearest;
}

class Parser {
public:
    explicit Parser(const std::string& text) {
        std::istringstream words(text);
        std::string word;
        while (words >> word) {
            words_.push_back(word);
        }
    }

    std::vector<LameOption> parse() {
        while (next_ < words_.size()) {
            const std::string word = words_[next_++];
            // rfind at 0 tests for the prefix; "--" alone falls to the short-option branch, where
            // its second '-' is unknown.
            if (word.rfind("--", 0) == 0 && word.size() > 2) {
                longOption(word);
            } else if (word.size() > 1 && word[0] == '-') {
                shortOptions(word);
            } else {
                unknown(word);
            }
        }
        return std::move(options_);
    }

private:
    [[noreturn]] static void unknown(const std::string& option) {
        throw SettingsError("Unknown MP3 encoder option: " + option);
    }

    // Takes the next word whatever it looks like: "--abr --cbr" takes "--cbr" as the bit rate and
    // fails there.
    std::string value(const std::string& option) {
        if (next_ >= words_.size()) {
            throw SettingsError("Missing value for " + option);
        }
        return words_[next_++];
    }

    void add(Kind kind, double value = 0) { options_.push_back({kind, value}); }

    void longOption(const std::string& word) {
        // Names are compared lowercased, so "--CBR" and "--cbr" are the same option.
        const std::string name = lowered(word.substr(2));
        if (name == "cbr") {
            add(Kind::Cbr);
        } else if (name == "vbr-old") {
            add(Kind::VbrMethod, vbr_rh);
        } else if (name == "vbr-new" || name == "vbr-mtrh") {
            add(Kind::VbrMethod, vbr_mtrh);
        } else if (name == "nores") {
            add(Kind::NoReservoir);
        } else if (name == "strictly-enforce-iso") {
            add(Kind::StrictIso);
        } else if (name == "noath") {
            add(Kind::NoAth);
        } else if (name == "athonly") {
            add(Kind::AthOnly);
        } else if (name == "athshort") {
            add(Kind::AthShort);
        } else if (name == "nssafejoint") {
            add(Kind::NsSafeJoint);
        } else if (name == "abr") {
            add(Kind::Abr, bitrate(word, value(word)));
        } else if (name == "preset" || name == "alt-preset") {
            preset(word);
        } else if (name == "lowpass") {
            add(Kind::Lowpass, filterFrequency(word, value(word)));
        } else if (name == "highpass") {
            add(Kind::Highpass, filterFrequency(word, value(word)));
        } else if (name == "lowpass-width") {
            add(Kind::LowpassWidth, filterWidth(word, value(word)));
        } else if (name == "highpass-width") {
            add(Kind::HighpassWidth, filterWidth(word, value(word)));
        } else if (name == "resample") {
            add(Kind::Resample, resampleRate(word, value(word)));
        } else {
            unknown(word);
        }
    }

    // "fast" takes a second word and works only with standard, extreme and medium; "cbr" takes its
    // bit rate from a further word; a word starting with a digit is taken as a bit rate from 8 to
    // 320.
    void preset(const std::string& option) {
        const std::string name = lowered(value(option));
        const bool fast = name == "fast";
        const std::string level = fast ? lowered(value(option)) : name;
        if (level == "standard") {
            add(Kind::Preset, fast ? STANDARD_FAST : STANDARD);
        } else if (level == "extreme") {
            add(Kind::Preset, fast ? EXTREME_FAST : EXTREME);
        } else if (level == "medium") {
            add(Kind::Preset, fast ? MEDIUM_FAST : MEDIUM);
        } else if (level == "insane" && !fast) {
            add(Kind::Preset, INSANE);
        } else if (level == "cbr" && !fast) {
            add(Kind::CbrPreset, bitrate(option + " cbr", value(option)));
        } else if (!fast && !level.empty() && std::isdigit(static_cast<unsigned char>(level[0]))) {
            add(Kind::Preset, bitrate(option, level));
        } else {
            // The message shows "fast" too, so a refused "--preset fast insane" reads as it was
            // typed.
            badValue(option, fast ? "fast " + level : level);
        }
    }

    // Single-letter options may be run together ("-hp"); one that takes a
    // value takes the rest of the word ("-b192") or else the next word.
    void shortOptions(const std::string& word) {
        // Example: "-hb192" adds quality 2, then 'b' takes "192" and ends the word; "-bh" takes
        // "h" as the bit rate and fails.
        for (std::size_t i = 1; i < word.size(); ++i) {
            const char letter = word[i];
            const std::string option = std::string("-") + letter;
            switch (letter) {
                case 'h':
                    add(Kind::Quality, 2);
                    continue;
                case 'f':
                    add(Kind::Quality, 7);
                    continue;
                case 'p':
                    add(Kind::Crc);
                    continue;
                case 'v':
                    add(Kind::VbrMethod, vbr_default);
                    continue;
                case 'F':
                    add(Kind::HardMinBitrate);
                    continue;
                case 't':
                    add(Kind::NoInfoTag);
                    continue;
                case 'b':
                case 'B':
                case 'V':
                case 'q':
                case 'm':
                case 'e': {
                    const std::string text =
                        i + 1 < word.size() ? word.substr(i + 1) : value(option);
                    valueOption(letter, option, text);
                    return;
                }
                default:
                    unknown(option);
            }
        }
    }

    void valueOption(char letter, const std::string& option, const std::string& text) {
        switch (letter) {
            case 'b':
                add(Kind::Bitrate, bitrate(option, text));
                break;
            case 'B':
                add(Kind::MaxBitrate, bitrate(option, text));
                break;
            case 'V': {
                const std::optional<double> quality = number(text);
                // Fractions such as 2.5 are allowed, up to but not including 10.
                if (!quality || *quality < 0 || *quality >= 10) {
                    badValue(option, text);
                }
                add(Kind::VbrQuality, *quality);
                break;
            }
            case 'q':
                add(Kind::Quality, integer(option, text, 0, 9));
                break;
            case 'm':
                if (text.size() != 1 || std::string("sjfdm").find(text[0]) == std::string::npos) {
                    badValue(option, text);
                }
                // The mode letter is kept as its character code in the option's number.
                add(Kind::Mode, text[0]);
                break;
            default:  // 'e'
                if (text == "n" || text == "5" || text == "c") {
                    // Emphasis "n", "5" and "c" become 0, 1 and 3.
                    add(Kind::Emphasis, text == "n" ? 0 : text == "5" ? 1 : 3);
                } else {
                    badValue(option, text);
                }
                break;
        }
    }

    std::vector<std::string> words_;
    std::size_t next_ = 0;
    std::vector<LameOption> options_;
};

}  // namespace

std::vector<LameOption> parseLameCommandLine(const std::string& text) {
    return Parser(text).parse();
}

}  // namespace varnel::media
