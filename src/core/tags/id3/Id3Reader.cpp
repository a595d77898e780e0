#include <algorithm>
#include <mutex>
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

// The bytes of a tag's frames: the whole body in memory, or read from the
// file a frame at a time, so that a picture's bytes past its start can be
// left unread.
class FrameBytes {
public:
    virtual ~FrameBytes() = default;
    virtual std::size_t size() const = 0;
    // Up to count bytes at pos; fewer only at the end.
    virtual std::string at(std::size_t pos, std::size_t count) = 0;
};

class BodyInMemory : public FrameBytes {
public:
    explicit BodyInMemory(std::string_view body) : body_(body) {}
    std::size_t size() const override { return body_.size(); }
    std::string at(std::size_t pos, std::size_t count) override {
        return std::string(body_.substr(std::min(pos, body_.size()), count));
    }

private:
    std::string_view body_;
};

class BodyInFile : public FrameBytes {
public:
    BodyInFile(TagSource& file, std::int64_t start, std::size_t size)
        : file_(file), start_(start), size_(size) {}
    std::size_t size() const override { return size_; }
    std::string at(std::size_t pos, std::size_t count) override {
        if (pos >= size_) {
            return {};
        }
        return file_.readAt(start_ + static_cast<std::int64_t>(pos), std::min(count, size_ - pos));
    }

private:
    TagSource& file_;
    std::int64_t start_;
    std::size_t size_;
};

// Where the frames begin: after the extended header, if there is one.
std::size_t framesStart(FrameBytes& body, int version, unsigned char flags) {
    const std::string first = body.at(0, 4);
    if (version < 3 || !(flags & 0x40) || first.size() < 4) {
        return 0;
    }
    // The ID3v2.3 size leaves out its own four bytes; the ID3v2.4 size counts them.
    const std::uint64_t size = version == 3 ? bigEndian(first) + std::uint64_t{4} : syncsafe(first);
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

// Whether the frame's bytes are unsynchronised, so that its size on disk is
// not the size of its content.
bool frameUnsynchronised(unsigned char format, int version, bool tagUnsynchronised) {
    return version == 4 && ((format & 0x02) || tagUnsynchronised);
}

// With PictureRead::Start, a picture frame is read only as far as
// kPictureHeadBytes; the rest of its bytes are counted, not read.
void readFrames(FrameBytes& body, std::size_t pos, int version, bool tagUnsynchronised,
                PictureRead pictures, TagInfo& info) {
    const std::size_t idSize = version == 2 ? 3 : 4;
    const std::size_t headerSize = version == 2 ? 6 : 10;
    bool haveYear = false;
    bool haveUndescribedComment = false;
    bool haveFrontCover = false;
    while (pos + headerSize <= body.size()) {
        const std::string headerBytes = body.at(pos, headerSize);
        const std::string_view header = headerBytes;
        if (header[0] == '\0') {
            break;  // padding
        }
        const std::string_view id = header.substr(0, idSize);
        const std::uint32_t size = frameSize(header.substr(idSize, version == 2 ? 3 : 4), version);
        const unsigned char format = version == 2 ? 0 : byteAt(header, 9);
        pos += headerSize;
        const std::size_t dataSize = std::min<std::size_t>(size, body.size() - pos);
        const bool isPicture = isPictureFrame(id, version);
        if (isPicture && haveFrontCover) {
            pos += dataSize;
            continue;
        }
        // A picture to describe is cut, unless unsynchronisation makes its
        // bytes on disk longer than the picture.
        const bool cut = isPicture && pictures == PictureRead::Start &&
                         dataSize > kPictureHeadBytes &&
                         !frameUnsynchronised(format, version, tagUnsynchronised);
        if (isPicture) {
            std::string data = body.at(pos, cut ? kPictureHeadBytes : dataSize);
            std::optional<std::string> content =
                frameContent(data, format, version, tagUnsynchronised);
            auto picture = content ? decodePicture(*content, version) : std::nullopt;
            if (cut && content && !picture) {
                // Its description runs past the part read: read it whole.
                data = body.at(pos, dataSize);
                content = frameContent(data, format, version, tagUnsynchronised);
                picture = content ? decodePicture(*content, version) : std::nullopt;
            }
            pos += dataSize;
            if (picture) {
                if (pictures == PictureRead::Start) {
                    // What decodePicture took of the frame's end was not read.
                    picture->first.cutSize = static_cast<std::int64_t>(picture->first.bytes.size() +
                                                                       (dataSize - data.size()));
                    picture->first.bytes.resize(
                        std::min(picture->first.bytes.size(), kPictureStartBytes));
                }
                haveFrontCover = picture->second == kFrontCover;
                if (haveFrontCover || !info.Picture) {
                    info.Picture = std::move(picture->first);
                }
            }
            continue;
        }
        // Other frames are read only when one of the fields comes from them.
        const std::size_t dataStart = pos;
        pos += dataSize;
        const auto readData = [&] { return body.at(dataStart, dataSize); };
        if (const std::optional<std::size_t> more = moreSlotOf(id, version)) {
            if (std::optional<std::string> content =
                    frameContent(readData(), format, version, tagUnsynchronised)) {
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
        std::optional<std::string> content =
            frameContent(readData(), format, version, tagUnsynchronised);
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

namespace {

// The header of a tag the reader can read whose end lies within the file.
std::optional<TagHeader> readableTag(std::string_view fileStart, std::int64_t fileSize) {
    const std::optional<TagHeader> header = parseTagHeader(fileStart);
    if (!header || header->version < 2 || header->version > 4) {
        return std::nullopt;
    }
    if (static_cast<std::int64_t>(kHeaderSize) + header->size > fileSize) {
        return std::nullopt;
    }
    if (header->version == 2 && (header->flags & 0x40)) {
        return std::nullopt;  // a compressed ID3v2.2 tag, for which no method was ever defined
    }
    return header;
}

TagInfo emptyInfo(std::string_view fileStart, std::int64_t fileSize) {
    TagInfo info;
    info.FileSize = fileSize;
    std::copy_n(fileStart.begin(), std::min(fileStart.size(), kHeaderSize), info.Header.begin());
    return info;
}

}  // namespace

TagInfo parseId3Tag(std::string_view fileStart, std::int64_t fileSize) {
    TagInfo info = emptyInfo(fileStart, fileSize);
    const std::optional<TagHeader> header = readableTag(fileStart, fileSize);
    if (!header || kHeaderSize + header->size > fileStart.size()) {
        return info;
    }
    const bool unsynchronised = (header->flags & 0x80) != 0;
    std::string body(fileStart.substr(kHeaderSize, header->size));
    if (unsynchronised && header->version < 4) {
        body = removeUnsynchronisation(body);
    }
    BodyInMemory frames(body);
    readFrames(frames, framesStart(frames, header->version, header->flags), header->version,
               unsynchronised, PictureRead::Whole, info);
    return info;
}

TagInfo readTagInfo(const std::filesystem::path& path) {
    TagSource file(path);
    return readTagInfo(file);
}

TagInfo readTagInfo(TagSource& file, PictureRead pictures) {
    std::string start = file.readAt(0, kHeaderSize);
    const std::optional<TagHeader> header = readableTag(start, file.size());
    if (!header) {
        return emptyInfo(start, file.size());
    }
    // A tag unsynchronised as a whole must be read whole to be undone.
    if (pictures == PictureRead::Start && !(header->flags & 0x80)) {
        TagInfo info = emptyInfo(start, file.size());
        BodyInFile frames(file, static_cast<std::int64_t>(kHeaderSize), header->size);
        readFrames(frames, framesStart(frames, header->version, header->flags), header->version,
                   false, pictures, info);
        return info;
    }
    start += file.readAt(kHeaderSize, header->size);
    TagInfo info = parseId3Tag(start, file.size());
    if (pictures == PictureRead::Start && info.Picture) {
        // Read whole, described as any other listed picture is.
        info.Picture->cutSize = static_cast<std::int64_t>(info.Picture->bytes.size());
        info.Picture->bytes.resize(std::min(info.Picture->bytes.size(), kPictureStartBytes));
    }
    return info;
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
    // Read apart from the shared record: files are read on several threads at once.
    ID3StructV2 record;
    try {
        record = toId3Struct(readTagInfo(path));
    } catch (const std::exception&) {
        // An unreadable file has no tag to show; the caller measures it next and reports that.
    }
    static std::mutex sharedRecord;
    const std::lock_guard lock(sharedRecord);
    lastId3Tag() = record;
    return record;
}

}  // namespace varnel
