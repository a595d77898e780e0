#include <iostream>

#include "cli/Commands.h"
#include "media/video/TVideoFile.h"
#include "settings/ValueLists.h"

namespace varnel::cli {

int runCodecs(const CommonOptions& /*common*/) {
    TVideoFile video;
    std::cout << "RealMedia codecs:\n";
    for (int i = 1; i <= video.CodecCount(); ++i) {
        std::cout << "  " << i << "  " << video.CodecName(i) << '\n';
    }
    std::cout << "WMA profiles:\n";
    int number = 1;
    for (const auto& profile : kWmaProfileTexts) {
        std::cout << "  " << number++ << "  " << profile << '\n';
    }
    return 0;
}

}  // namespace varnel::cli
