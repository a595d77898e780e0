#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varnel {

// A picture as a tag holds it: its bytes go from source to output unchanged.
struct TagPicture {
    std::string mime;
    std::string description;
    std::string bytes;

    bool operator==(const TagPicture&) const = default;
};

// The fields a tag may hold beyond the seven every tag format here has. Texts
// are UTF-8; an absent field is empty.
struct MoreTags {
    std::string TrackTotal{};
    std::string Disc{};
    std::string DiscTotal{};
    std::string AlbumArtist{};
    std::string Composer{};
    std::optional<TagPicture> Picture{};  // the front cover, else the first picture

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
};

// Every field a source's tags give.
struct TagFields : TagTexts {
    std::optional<TagPicture> picture{};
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

std::string base64Encode(std::string_view bytes);
// Nothing when the text is not base64.
std::optional<std::string> base64Decode(std::string_view text);

// "3/12" as {"3", "12"}, "3" as {"3", ""}; blanks around each part removed.
std::pair<std::string, std::string> splitNumberAndTotal(std::string_view text);

}  // namespace varnel
