#include <algorithm>
#include <optional>

#include "base/Error.h"
#include "tags/TextEncoding.h"
#include "tags/id3/Id3Format.h"
#include "tags/id3/Id3Tag.h"

namespace varnel {
namespace {

using namespace id3;

// The reader keeps this much of a frame's data, encoding byte included.
constexpr std::size_t kFrameBuffer = 250;

// ID3v2.2 names the same frames with three letters.
constexpr std::array<std::string_view, 7> kV22FrameIds = {"TT2", "TP1", "TAL", "TRK",
                                                          "TYE", "TCO", "COM"};
constexpr std::array<std::string_view, 3> kV22MoreFrameIds = {"TPA", "TP2", "TCM"};
constexpr std::size_t kYearSlot = 4;
constexpr std::size_t kCommentSlot = 6;

template <std::size_t N>
std::optional<std::size_t> indexOf(const std::array<std::string_view, N>& ids,
                                   std::string_view id) {
    const auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - ids.begin());
}

std::optional<std::size_t> slotOf(std::string_view id, int version) {
    return indexOf(version == 2 ? kV22FrameIds : kId3FrameIds, id);
}

std::optional<std::size_t> moreSlotOf(std::string_view id, int version) {
    return indexOf(version == 2 ? kV22MoreFrameIds : kMoreId3FrameIds, id);
}

std::string removeUnsynchronisation(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (byteAt(data, i) == 0xFF && i + 1 < data.size() && data[i + 1] == '\0') {
            ++i;
        }
    }
    return out;
}

bool isWide(unsigned char encoding) {
    return encoding == kUtf16 || encoding == kUtf16BigEndian;
}

// Where a text ends: at its terminator (a zero byte, or two at an even offset
// for UTF-16), or at the end of the data.
std::size_t textEnd(std::string_view bytes, bool wide) {
    if (!wide) {
        return std::min(bytes.find('\0'), bytes.size());
    }
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == '\0' && bytes[i + 1] == '\0') {
            return i;
        }
    }
    return bytes.size();
}

// A text cut by the frame buffer loses its incomplete last character instead
// of ending in a replacement character.
std::string_view completeUtf8(std::string_view bytes) {
    std::size_t lead = bytes.size();
    while (lead > 0 && bytes.size() - lead < 4 && (byteAt(bytes, lead - 1) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) {
        return bytes;
    }
    const unsigned char c = byteAt(bytes, lead - 1);
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return lead - 1 + length > bytes.size() ? bytes.substr(0, lead - 1) : bytes;
}

std::string_view completeUtf16(std::string_view bytes, bool bigEndian) {
    bytes = bytes.substr(0, bytes.size() & ~std::size_t{1});
    if (bytes.size() >= 2) {
        if (byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xFE) {
            bigEndian = false;
        } else if (byteAt(bytes, 0) == 0xFE && byteAt(bytes, 1) == 0xFF) {
            bigEndian = true;
        }
        const std::size_t last = bytes.size() - 2;
        const unsigned char high = bigEndian ? byteAt(bytes, last) : byteAt(bytes, last + 1);
        if (high >= 0xD8 && high <= 0xDB) {
            bytes.remove_suffix(2);
        }
    }
    return bytes;
}

std::string decodeText(unsigned char encoding, std::string_view bytes) {
    bytes = bytes.substr(0, textEnd(bytes, isWide(encoding)));
    switch (encoding) {
        case kUtf16:
            return text::utf16ToUtf8(completeUtf16(bytes, false), false);
        case kUtf16BigEndian:
            return text::utf16ToUtf8(completeUtf16(bytes, true), true);
        case kUtf8:
            return text::sanitizeUtf8(completeUtf8(bytes));
        default:
            return text::latin1ToUtf8(bytes);
    }
}

struct FrameText {
    std::string text;
    bool described = false;  // a comment with a content descriptor
};

// content: the frame's data from the encoding byte on.
FrameText decodeFrame(std::string_view content, bool isComment) {
    if (content.empty()) {
        return {};
    }
    const unsigned char encoding = byteAt(content, 0);
    content.remove_prefix(1);
    if (!isComment) {
        return {decodeText(encoding, content)};
    }
    // Language, then the content descriptor with its terminator, then the text.
    if (content.size() < 3) {
        return {};
    }
    content.remove_prefix(3);
    const bool wide = isWide(encoding);
    const std::size_t descriptorEnd = textEnd(content, wide);
    const std::size_t textStart = descriptorEnd + (wide ? 2 : 1);
    const bool described = !decodeText(encoding, content.substr(0, descriptorEnd)).empty();
    if (textStart > content.size()) {
        return {"", described};
    }
    return {decodeText(encoding, content.substr(textStart)), described};
}

// The frame's data from the encoding byte on, or nothing for a compressed or
// encrypted frame.
std::optional<std::string> frameContent(std::string_view data, unsigned char format, int version,
                                        bool tagUnsynchronised) {
    if (version == 3) {
        if (format & 0xC0) {
            return std::nullopt;
        }
        if (format & 0x20) {
            data.remove_prefix(std::min<std::size_t>(1, data.size()));  // group id
        }
        return std::string(data);
    }
    if (version == 4) {
        if (format & 0x0C) {
            return std::nullopt;
        }
        if (format & 0x40) {
            data.remove_prefix(std::min<std::size_t>(1, data.size()));  // group id
        }
        if (format & 0x01) {
            data.remove_prefix(std::min<std::size_t>(4, data.size()));  // data length
        }
        if ((format & 0x02) || tagUnsynchronised) {
            return removeUnsynchronisation(data);
        }
    }
    return std::string(data);
}

std::uint32_t frameSize(std::string_view sizeBytes, int version) {
    if (version == 2) {
        return bigEndian(sizeBytes.substr(0, 3));
    }
    // Some writers put plain sizes into ID3v2.4 tags; a byte with its top bit
    // set cannot belong to a syncsafe number.
    const bool plain = version == 3 || std::any_of(sizeBytes.begin(), sizeBytes.end(), [](char c) {
                           return (static_cast<unsigned char>(c) & 0x80) != 0;
                       });
    return plain ? bigEndian(sizeBytes) : syncsafe(sizeBytes);
}

// Where the frames begin: after the extended header, if there is one.
std::size_t framesStart(std::string_view body, int version, unsigned char flags) {
    if (version < 3 || !(flags & 0x40) || body.size() < 4) {
        return 0;
    }
    // The ID3v2.3 size leaves out its own four bytes; the ID3v2.4 size counts them.
    const std::uint64_t size = version == 3 ? bigEndian(body.substr(0, 4)) + std::uint64_t{4}
                                            : syncsafe(body.substr(0, 4));
    return static_cast<std::size_t>(std::min<std::uint64_t>(size, body.size()));
}

// ID3v2.2 names the image format with three letters instead of a MIME type.
std::string v22ImageType(std::string_view format) {
    std::string upper(format);
    for (char& c : upper) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (upper == "JPG") {
        return "image/jpeg";
    }
    if (upper == "PNG") {
        return "image/png";
    }
    return upper.empty() ? std::string() : "image/" + std::string(format);
}

// content: an APIC (or ID3v2.2 PIC) frame's data from the encoding byte on.
std::optional<std::pair<TagPicture, unsigned>> decodePicture(std::string_view content,
                                                             int version) {
    if (content.size() < 2) {
        return std::nullopt;
    }
    const unsigned char encoding = byteAt(content, 0);
    content.remove_prefix(1);
    TagPicture picture;
    if (version == 2) {
        if (content.size() < 3) {
            return std::nullopt;
        }
        picture.mime = v22ImageType(content.substr(0, 3));
        content.remove_prefix(3);
    } else {
        const std::size_t end = content.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        picture.mime = text::latin1ToUtf8(content.substr(0, end));
        content.remove_prefix(end + 1);
    }
    if (content.empty()) {
        return std::nullopt;
    }
    const unsigned type = byteAt(content, 0);
    content.remove_prefix(1);
    const bool wide = isWide(encoding);
    const std::size_t descriptionEnd = textEnd(content, wide);
    const std::size_t dataStart = descriptionEnd + (wide ? 2 : 1);
    if (dataStart > content.size()) {
        return std::nullopt;
    }
    picture.description = trimmedTagText(decodeText(encoding, content.substr(0, descriptionEnd)));
    picture.bytes = std::string(content.substr(dataStart));
    return std::pair{std::move(picture), type};
}

bool isPictureFrame(std::string_view id, int version) {
    return id == (version == 2 ? std::string_view("PIC") : std::string_view("APIC"));
}

void readFrames(std::string_view body, std::size_t pos, int version, bool tagUnsynchronised,
                TagInfo& info) {
    const std::size_t idSize = version == 2 ? 3 : 4;
    const std::size_t headerSize = version == 2 ? 6 : 10;
    bool haveYear = false;
    bool haveUndescribedComment = false;
    bool haveFrontCover = false;
    while (pos + headerSize <= body.size()) {
        const std::string_view header = body.substr(pos, headerSize);
        if (header[0] == '\0') {
            break;  // padding
        }
        const std::string_view id = header.substr(0, idSize);
        const std::uint32_t size = frameSize(header.substr(idSize, version == 2 ? 3 : 4), version);
        const unsigned char format = version == 2 ? 0 : byteAt(header, 9);
        pos += headerSize;
        const std::string_view data =
            body.substr(pos, std::min<std::size_t>(size, body.size() - pos));
        pos += data.size();

        if (isPictureFrame(id, version) && !haveFrontCover) {
            if (std::optional<std::string> content =
                    frameContent(data, format, version, tagUnsynchronised)) {
                if (auto picture = decodePicture(*content, version)) {
                    haveFrontCover = picture->second == kFrontCover;
                    if (haveFrontCover || !info.Picture) {
                        info.Picture = std::move(picture->first);
                    }
                }
            }
            continue;
        }
        if (const std::optional<std::size_t> more = moreSlotOf(id, version)) {
            if (std::optional<std::string> content =
                    frameContent(data, format, version, tagUnsynchronised)) {
                content->resize(std::min(content->size(), kFrameBuffer));
                info.MoreFrames[*more] = decodeFrame(*content, false).text;
            }
            continue;
        }
        std::optional<std::size_t> slot = slotOf(id, version);
        if (!slot && version == 4 && id == "TDRC" && !haveYear) {
            slot = kYearSlot;  // ID3v2.4 keeps the year in the recording time
        }
        if (!slot) {
            continue;
        }
        std::optional<std::string> content = frameContent(data, format, version, tagUnsynchronised);
        if (!content) {
            continue;
        }
        content->resize(std::min(content->size(), kFrameBuffer));
        const FrameText frame = decodeFrame(*content, *slot == kCommentSlot);
        if (*slot == kCommentSlot) {
            // A comment with a descriptor is some program's private note; a
            // plain comment wins over it.
            if (frame.described && haveUndescribedComment) {
                continue;
            }
            haveUndescribedComment = haveUndescribedComment || !frame.described;
        }
        if (*slot == kYearSlot) {
            haveYear = haveYear || id != "TDRC";
        }
        info.Frames[*slot] = frame.text;
    }
}

}  // namespace

ID3StructV2& lastId3Tag() {
    static ID3StructV2 record;
    return record;
}

TagInfo parseId3Tag(std::string_view fileStart, std::int64_t fileSize) {
    TagInfo info;
    info.FileSize = fileSize;
    std::copy_n(fileStart.begin(), std::min(fileStart.size(), kHeaderSize), info.Header.begin());
    const std::optional<TagHeader> header = parseTagHeader(fileStart);
    if (!header || header->version < 2 || header->version > 4) {
        return info;
    }
    const std::int64_t tagEnd = static_cast<std::int64_t>(kHeaderSize) + header->size;
    if (tagEnd > fileSize || tagEnd > static_cast<std::int64_t>(fileStart.size())) {
        return info;
    }
    const bool unsynchronised = (header->flags & 0x80) != 0;
    if (header->version == 2 && (header->flags & 0x40)) {
        return info;  // a compressed ID3v2.2 tag, for which no method was ever defined
    }
    std::string body(fileStart.substr(kHeaderSize, header->size));
    if (unsynchronised && header->version < 4) {
        body = removeUnsynchronisation(body);
    }
    readFrames(body, framesStart(body, header->version, header->flags), header->version,
               unsynchronised, info);
    return info;
}

TagInfo readTagInfo(const std::filesystem::path& path) {
    TagSource file(path);
    return readTagInfo(file);
}

TagInfo readTagInfo(TagSource& file) {
    std::string start = file.readAt(0, kHeaderSize);
    const std::optional<TagHeader> header = parseTagHeader(start);
    if (header && static_cast<std::int64_t>(kHeaderSize) + header->size <= file.size()) {
        start += file.readAt(kHeaderSize, header->size);
    }
    return parseId3Tag(start, file.size());
}

ID3StructV2 toId3Struct(const TagInfo& info) {
    ID3StructV2 tag;
    for (std::size_t i = 0; i < kId3Fields.size(); ++i) {
        tag.*kId3Fields[i] = trimmedTagText(info.Frames[i]);
    }
    auto [disc, discTotal] = splitNumberAndTotal(info.MoreFrames[0]);
    tag.More.Disc = std::move(disc);
    tag.More.DiscTotal = std::move(discTotal);
    tag.More.AlbumArtist = trimmedTagText(info.MoreFrames[1]);
    tag.More.Composer = trimmedTagText(info.MoreFrames[2]);
    tag.More.Picture = info.Picture;
    return tag;
}

ID3StructV2 ReadId3Tag(const std::filesystem::path& path) {
    ID3StructV2& record = lastId3Tag();
    record = {};
    try {
        record = toId3Struct(readTagInfo(path));
    } catch (const std::exception&) {
        // An unreadable file has no tag to show; the caller measures it next and reports that.
    }
    return record;
}

}  // namespace varnel
