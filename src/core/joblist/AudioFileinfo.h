#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnel {

// A row's cover picture. The list keeps what it is, not its bytes: they are
// read again from the source when an output is tagged, unless the user chose
// a picture, whose bytes are then held here.
struct CoverPicture {
    std::string Mime;
    std::string Description;
    std::int64_t Size = 0;
    std::string From;            // the file whose tag holds it, or the picture file itself
    bool FileIsPicture = false;  // From is a picture file beside the source
    std::shared_ptr<const std::string> Bytes;  // a picture the user chose

    bool operator==(const CoverPicture&) const = default;
};

// The per-row record of the job list: the tag texts the conversion writes into
// the output, and the playing time (milliseconds for audio rows, whole seconds
// for video rows).
struct AudioFileinfo {
    std::string Title;
    std::string Artist;
    std::string Year;
    std::string Album;
    std::string Comment;
    std::string Genre;
    std::int32_t Duration = 0;
    std::string Track{};  // numbers as the tag has them, totals apart
    std::string TrackTotal{};
    std::string Disc{};
    std::string DiscTotal{};
    std::string AlbumArtist{};
    std::string Composer{};
    std::optional<CoverPicture> Picture{};
    // Fields the source holds more than once, by Vorbis comment name; each
    // text above holds them joined with "; ".
    std::map<std::string, std::vector<std::string>> Several{};
    // Texts a conversion adds to its output by their Vorbis comment name
    // (the ReplayGain values it measured): a TXXX frame in ID3v2.
    std::vector<std::pair<std::string, std::string>> UserTexts{};

    bool operator==(const AudioFileinfo&) const = default;
};

}  // namespace varnel
