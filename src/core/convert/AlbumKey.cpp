#include "convert/AlbumKey.h"

#include "joblist/JobTexts.h"

namespace varnel {

std::string albumKey(const AudioFileinfo& info) {
    const std::string album = trimBlanksAndControls(info.Album);
    if (album.empty()) {
        return {};
    }
    const std::string albumArtist = trimBlanksAndControls(info.AlbumArtist);
    const std::string artist =
        albumArtist.empty() ? trimBlanksAndControls(info.Artist) : albumArtist;
    // A separator no tag text holds, so that "A" + "BC" is not "AB" + "C".
    return artist + '\x1f' + album;
}

}  // namespace varnel
