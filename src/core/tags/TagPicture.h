#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel {

// A picture as a tag holds it: its bytes go from source to output unchanged.
struct TagPicture {
    std::string mime;
    std::string description;
    std::string bytes;
    // Set when the picture was read only to be described: bytes then hold
    // at most its first kPictureStartBytes, and this is its size. Such a
    // picture is never written.
    std::optional<std::int64_t> cutSize{};

    std::int64_t size() const {
        return cutSize ? *cutSize : static_cast<std::int64_t>(bytes.size());
    }
    bool operator==(const TagPicture&) const = default;
};

// How much of a picture a tag reader reads: all of it, to be written into an
// output, or only its start (enough for its type and size), to be described.
enum class PictureRead { Whole, Start };

// The part of a picture's start kept when it is only described, and the most
// a reader reads of a picture block or frame to find its fields and that start.
inline constexpr std::size_t kPictureStartBytes = 16;
inline constexpr std::size_t kPictureHeadBytes = 4096;

// The values of fields a source holds more than once, by Vorbis comment name
// ("ARTIST"); the text field holds them joined with "; ".
using SeveralValues = std::map<std::string, std::vector<std::string>>;

// The values of several whose joined text is still text: an edited text is
// one value again.
const std::vector<std::string>* severalFor(const SeveralValues& several, const std::string& name,
                                           const std::string& text);

// The fields a tag may hold beyond the seven every tag format here has. Texts
// are UTF-8; an absent field is empty.
struct MoreTags {
    std::string TrackTotal{};
    std::string Disc{};
    std::string DiscTotal{};
    std::string AlbumArtist{};
    std::string Composer{};
    std::optional<TagPicture> Picture{};  // the front cover, else the first picture
    // Fields that hold several values, by their Vorbis comment name (upper
    // case): written one comment a value where the format allows.
    SeveralValues Several{};
    // Texts by their Vorbis comment name that have no field of their own
    // (ReplayGain values): a TXXX frame in ID3v2, a comment in Ogg.
    std::vector<std::pair<std::string, std::string>> UserTexts{};

    bool operator==(const MoreTags&) const = default;
};

// The texts a source's tags give, whatever their format.
struct TagTexts {
    std::string title{};
    std::string artist{};
    std::string album{};
    std::string year{};
    std::string comment{};
    std::string genre{};
    std::string track{};  // the number alone; its total apart
    std::string trackTotal{};
    std::string disc{};
    std::string discTotal{};
    std::string albumArtist{};
    std::string composer{};
    SeveralValues several{};

    bool operator==(const TagTexts&) const = default;
};

// Every field a source's tags give.
struct TagFields : TagTexts {
    std::optional<TagPicture> picture{};
    // Written only: texts without a field of their own (see MoreTags::UserTexts).
    std::vector<std::pair<std::string, std::string>> userTexts{};
};

// The picture type of a front cover in ID3v2, FLAC and ASF pictures.
inline constexpr unsigned char kFrontCover = 3;

// A picture larger than this is not carried into an output.
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t{16} << 20;

// The MIME type the first bytes of an image show (JPEG, PNG, GIF, BMP, WebP),
// or empty when they are none of these.
std::string imageTypeOf(std::string_view bytes);

// The MIME type in its usual spelling: lower case, "image/jpg" as "image/jpeg".
std::string normalImageType(std::string_view mime);

// Why a picture of size bytes and these first bytes cannot go into an output
// as an image of its MIME type: too large, or its bytes are another kind of
// data. Nothing when it can. The caller names the file.
std::optional<std::string> pictureProblem(std::string_view mime, std::int64_t size,
                                          std::string_view firstBytes);

// A FLAC picture block (as in METADATA_BLOCK_PICTURE) of a front cover.
std::string renderFlacPicture(const TagPicture& picture);
// The picture and its type from a FLAC picture block; nothing when the block is damaged.
std::optional<std::pair<TagPicture, unsigned>> parseFlacPicture(std::string_view block);
// The same from the start of a block, to describe the picture: its bytes are
// its first kPictureStartBytes, cutSize its size. Nothing when the start ends
// before those bytes.
std::optional<std::pair<TagPicture, unsigned>> parseFlacPictureStart(std::string_view blockStart);

std::string base64Encode(std::string_view bytes);
// Nothing when the text is not base64.
std::optional<std::string> base64Decode(std::string_view text);

// "3/12" as {"3", "12"}, "3" as {"3", ""}; blanks around each part removed.
std::pair<std::string, std::string> splitNumberAndTotal(std::string_view text);

}  // namespace varnel
