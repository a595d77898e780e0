#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tags/TagPicture.h"

// Byte-level facts of the ASF header shared by the reader and the writer.
namespace varnel::asf {

using Guid = std::array<unsigned char, 16>;

// A GUID in the byte order files store it: the first three groups little-endian.
constexpr Guid makeGuid(std::uint32_t a, std::uint16_t b, std::uint16_t c, std::uint64_t d) {
    Guid g{};
    for (int i = 0; i < 4; ++i) {
        g[i] = static_cast<unsigned char>(a >> (8 * i));
    }
    for (int i = 0; i < 2; ++i) {
        g[4 + i] = static_cast<unsigned char>(b >> (8 * i));
        g[6 + i] = static_cast<unsigned char>(c >> (8 * i));
    }
    for (int i = 0; i < 8; ++i) {
        g[8 + i] = static_cast<unsigned char>(d >> (8 * (7 - i)));
    }
    return g;
}

inline constexpr Guid kHeaderObject = makeGuid(0x75B22630, 0x668E, 0x11CF, 0xA6D900AA0062CE6C);
inline constexpr Guid kDataObject = makeGuid(0x75B22636, 0x668E, 0x11CF, 0xA6D900AA0062CE6C);
inline constexpr Guid kFileProperties = makeGuid(0x8CABDCA1, 0xA947, 0x11CF, 0x8EE400C00C205365);
inline constexpr Guid kContentDescription =
    makeGuid(0x75B22633, 0x668E, 0x11CF, 0xA6D900AA0062CE6C);
inline constexpr Guid kExtendedContentDescription =
    makeGuid(0xD2D0A440, 0xE307, 0x11D2, 0x97F000A0C95EA850);

// The header extension and the metadata library in it, which holds
// attributes too large for the extended content description.
inline constexpr Guid kHeaderExtension = makeGuid(0x5FBF03B5, 0xA92E, 0x11CF, 0x8EE300C00C205365);
inline constexpr Guid kHeaderExtensionReserved =
    makeGuid(0xABD3D211, 0xA9BA, 0x11CF, 0x8EE600C00C205365);
inline constexpr Guid kMetadataLibrary = makeGuid(0x44231C94, 0x9498, 0x49D1, 0xA1411D134E457054);

// The old-style header and its content description object.
inline constexpr Guid kOldHeaderObject = makeGuid(0xD6E229D1, 0x35DA, 0x11D1, 0x903400A0C90349BE);
inline constexpr Guid kOldContentDescription =
    makeGuid(0xD6E229D5, 0x35DA, 0x11D1, 0x903400A0C90349BE);

constexpr std::size_t kObjectHeaderSize = 24;  // GUID and 64-bit size
constexpr std::size_t kHeaderObjectSize = 30;  // plus object count and two reserved bytes
// Where the File Properties Object keeps the size of the whole file.
constexpr std::size_t kFileSizeOffset = 40;

// Value types of extended content descriptors.
enum ValueType : std::uint16_t {
    kString = 0,
    kBytes = 1,
    kBool = 2,
    kDword = 3,
    kQword = 4,
    kWord = 5,
};

inline std::uint64_t littleEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

inline void appendLittleEndian(std::string& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Reads a body front to back; takes the next count bytes, or nothing when fewer are left.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::string_view> take(std::uint64_t count) {
        if (bytes_.size() - pos_ < count) {
            return std::nullopt;
        }
        const std::string_view part = bytes_.substr(pos_, static_cast<std::size_t>(count));
        pos_ += part.size();
        return part;
    }

    std::optional<std::uint64_t> number(std::size_t size) {
        const std::optional<std::string_view> part = take(size);
        return part ? std::optional<std::uint64_t>(littleEndian(*part)) : std::nullopt;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

inline bool isGuid(std::string_view bytes, const Guid& guid) {
    return bytes.size() >= guid.size() &&
           bytes.substr(0, guid.size()) ==
               std::string_view(reinterpret_cast<const char*>(guid.data()), guid.size());
}

// Attribute names.
inline constexpr std::string_view kTitle = "Title";
inline constexpr std::string_view kAuthor = "Author";
inline constexpr std::string_view kDescription = "Description";
inline constexpr std::string_view kAlbumTitle = "WM/AlbumTitle";
inline constexpr std::string_view kYear = "WM/Year";
inline constexpr std::string_view kGenre = "WM/Genre";
inline constexpr std::string_view kTrackNumber = "WM/TrackNumber";
inline constexpr std::string_view kTrack =
    "WM/Track";  // the older name, read when the first gives 0
inline constexpr std::string_view kPartOfSet = "WM/PartOfSet";
inline constexpr std::string_view kAlbumArtist = "WM/AlbumArtist";
inline constexpr std::string_view kComposer = "WM/Composer";
inline constexpr std::string_view kPicture = "WM/Picture";
// FFmpeg keeps the year under this name.
inline constexpr std::string_view kDate = "date";

// A whole object: GUID, 64-bit size, then the body.
std::string renderObject(const Guid& guid, std::string_view body);

// UTF-16LE with its terminating zero, as ASF stores texts.
std::string encodeString(std::string_view utf8);
// The text up to the first zero character; little-endian whatever it starts with.
std::string decodeString(std::string_view utf16);
// Attribute names compare without regard to ASCII case.
bool equalNames(std::string_view a, std::string_view b);
// Whether a stored UTF-16LE name is the given name.
bool sameName(std::string_view utf16Name, std::string_view name);

// The Content Description Object: five texts as stored, UTF-16LE.
struct ContentDescription {
    enum Field { Title, Author, Copyright, Description, Rating };
    std::array<std::string, 5> texts;
    bool complete = true;  // false when the lengths ran past the object
};

ContentDescription parseContentDescription(std::string_view body);
std::string renderContentDescription(const ContentDescription& description);

// One attribute of the Extended Content Description Object, name and value as stored.
struct Descriptor {
    std::string name;  // UTF-16LE
    std::uint16_t type = kString;
    std::string value;
};

struct ExtendedContentDescription {
    std::vector<Descriptor> descriptors;
    bool complete = true;  // false when a descriptor ran past the object
};

ExtendedContentDescription parseExtendedContentDescription(std::string_view body);
// Holds at most 65535 descriptors; the caller checks.
std::string renderExtendedContentDescription(const ExtendedContentDescription& description);

// A descriptor's value as text: strings decoded, numbers in decimal; nothing for other types.
std::optional<std::string> descriptorText(const Descriptor& descriptor);
// The Header Extension Object's body: its 22 reserved bytes, then whole objects.
struct HeaderExtension {
    std::string reserved;
    std::vector<std::string> objects;
    bool complete = true;  // false when the objects ran past the body
};

HeaderExtension parseHeaderExtension(std::string_view body);
std::string renderHeaderExtension(const HeaderExtension& extension);

// One record of the Metadata Library Object; name and value as stored.
struct LibraryRecord {
    std::uint16_t language = 0;
    std::uint16_t stream = 0;
    std::string name;  // UTF-16LE with its terminator
    std::uint16_t type = kString;
    std::string value;
};

struct MetadataLibrary {
    std::vector<LibraryRecord> records;
    bool complete = true;
};

MetadataLibrary parseMetadataLibrary(std::string_view body);
std::string renderMetadataLibrary(const MetadataLibrary& library);

// The largest value an extended content description attribute holds.
constexpr std::size_t kMaxAttributeBytes = 0xFFFF;

// A WM/Picture value: type, 32-bit length, MIME type and description as
// UTF-16LE with terminators, then the bytes.
std::string renderPicture(const TagPicture& picture);
// The picture and its type; nothing when the value is damaged.
std::optional<std::pair<TagPicture, unsigned>> parsePicture(std::string_view value);

// A descriptor's value as a number: numeric types, or a text that starts with decimal digits.
std::optional<std::uint64_t> descriptorNumber(const Descriptor& descriptor);

}  // namespace varnel::asf
