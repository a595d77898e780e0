#include <iostream>

#include "cli/Commands.h"
#include "media/WmaProfiles.h"
#include "media/video/TVideoFile.h"
#include "settings/ValueLists.h"

namespace varnel::cli {

int runCodecs(const CommonOptions& /*common*/) {
    TVideoFile video;
    std::cout << "RealMedia codecs (settings \"Rm\" \"format\" is the number minus 1):\n";
    for (int i = 1; i <= video.CodecCount(); ++i) {
        std::cout << "  " << i << "  " << video.CodecName(i) << '\n';
    }
    std::cout << "WMA profiles (settings \"wma\" \"format\" is the number minus 1):\n";
    for (int number = 1; number <= static_cast<int>(kWmaProfileTexts.size()); ++number) {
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
