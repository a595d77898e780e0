/*
 * Prints to standard output what each output format accepts and the values a conversion would use
 * now. FLAC, Opus and AAC are shown with the range, default and current value of their number
 * settings, then the RealMedia codecs and WMA profiles, both numbered from 1. Settings come from
 * the named file or, when none is given, the default store, and the store's warnings go to
 * standard error. Nothing is converted, and the command always returns 0.
 */
#include <iostream>

#include "cli/Commands.h"
#include "cli/Session.h"
#include "media/WmaProfiles.h"
#include "media/video/TVideoFile.h"
#include "settings/FileSettingsStore.h"
#include "settings/ValueLists.h"

namespace varnel::cli {

namespace {

// Both parts go in double quotes, so a section S and name N print as "S" "N", the same form the
// headings below use for settings.
std::string keyText(const IntegerKey& key) {
    return "\"" + std::string(key.section) + "\" \"" + std::string(key.name) + "\"";
}

// A number setting with its range and the value a conversion would use now.
void printNumberSetting(const SettingsStore& settings, const IntegerKey& key,
                        const std::string& unit) {
    std::cout << "  " << keyText(key) << ": " << key.min << " to " << key.max << unit
              << ", default " << key.defaultValue << ", now " << settings.readNearest(key) << '\n';
}

void printTodaysFormats(const SettingsStore& settings) {
    std::cout << "FLAC (flac): lossless, at the source's rate and channels, 16 or 24 bits\n";
    printNumberSetting(settings, keys::kFlacLevel, " (0 fastest, 8 smallest)");
    std::cout << "Opus (opus): Ogg Opus at 48 kHz (sources are resampled once)\n";
    printNumberSetting(settings, keys::kOpusBitrate, " kbit/s");
    std::cout << "  " << keyText(keys::kOpusMode) << ":";
    // Each mode prints as its index and text, the first after a space and the rest after commas,
    // as in " 0 A, 1 B".
    for (std::size_t i = 0; i < kOpusModeTexts.size(); ++i) {
        std::cout << (i == 0 ? " " : ", ") << i << " " << kOpusModeTexts[i];
    }
    std::cout << "; default " << keys::kOpusMode.defaultValue << ", now "
              << settings.readInRange(keys::kOpusMode) << '\n';
    std::cout << "AAC (m4a): AAC-LC in M4A at a constant bit rate, gapless\n";
    printNumberSetting(settings, keys::kAacBitrate, " kbit/s");
}

}  // namespace

int runCodecs(const CommonOptions& common) {
    auto settings = common.settingsFile.empty()
                        ? std::make_unique<FileSettingsStore>()
                        : std::make_unique<FileSettingsStore>(common.settingsFile);
    // Store warnings pass through lineSafe, so control characters in them never reach the terminal
    // raw.
    settings->setWarningSink([](const std::string& text) {
        std::cerr << "varnel-cli: warning: " << lineSafe(text) << '\n';
    });
    printTodaysFormats(*settings);
    TVideoFile video;
    std::cout << "RealMedia codecs (settings \"Rm\" \"format\" is the number minus 1):\n";
    // Codec numbers run from 1 to CodecCount inclusive, which is how CodecName takes them.
    for (int i = 1; i <= video.CodecCount(); ++i) {
        std::cout << "  " << i << "  " << video.CodecName(i) << '\n';
    }
    std::cout << "WMA profiles (settings \"wma\" \"format\" is the number minus 1):\n";
    for (int number = 1; number <= static_cast<int>(kWmaProfileTexts.size()); ++number) {
        // Profile numbers start at 1, so the text for number n sits at index n - 1.
        const media::WmaProfile& profile = media::wmaProfile(number);
        std::cout << "  " << number << "  "
                  << kWmaProfileTexts[static_cast<std::size_t>(number - 1)];
        // Say what is written where it is not what the name promises.
        if (profile.note != nullptr && profile.note[0] != '\0') {
            std::cout << "  [written as " << profile.sampleRate << " Hz, " << profile.channels
                      << (profile.channels == 1 ? " channel, " : " channels, ") << profile.bitrate
                      << " kbit/s: " << profile.note << "]";
        }
        std::cout << '\n';
    }
    return 0;
}

}  // namespace varnel::cli
