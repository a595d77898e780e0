#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "tags/TextEncoding.h"
#include "tags/id3/Id3Format.h"
#include "tags/id3/Id3Tag.h"

namespace varnel {
namespace {

using namespace id3;

// Each frame's text is held to this many bytes after its encoding byte.
constexpr std::size_t kMaxTextBytes = 255;
constexpr std::size_t kPadding = 10;
constexpr std::int64_t kCopyChunk = std::int64_t{1} << 20;
constexpr std::string_view kByteOrderMark = "\xFF\xFE";

struct EncodedText {
    unsigned char encoding = kLatin1;
    std::string bytes;
};

// ISO-8859-1 when every character has a code there (and UTF-16 is not asked
// for), else UTF-16 with a byte order mark; cut on a character boundary.
EncodedText encodeText(std::string_view utf8, bool utf16 = false) {
    if (!utf16 && text::fitsLatin1(utf8)) {
        std::string latin1 = text::utf8ToLatin1(utf8);
        latin1.resize(std::min(latin1.size(), kMaxTextBytes));
        return {kLatin1, latin1};
    }
    std::string wide = text::utf8ToUtf16(utf8);
    const std::size_t room = (kMaxTextBytes - kByteOrderMark.size()) & ~std::size_t{1};
    if (wide.size() > room) {
        wide.resize(room);
        const auto high = static_cast<unsigned char>(wide.back());
        if (high >= 0xD8 && high <= 0xDB) {
            wide.resize(room - 2);  // never half a surrogate pair
        }
    }
    return {kUtf16, std::string(kByteOrderMark) + wide};
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

void appendSyncsafe(std::string& out, std::uint32_t value) {
    for (int shift = 21; shift >= 0; shift -= 7) {
        out.push_back(static_cast<char>((value >> shift) & 0x7F));
    }
}

void appendFrame(std::string& out, std::string_view id, std::string_view data) {
    out += id;
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    out.append(2, '\0');
    out += data;
}

std::string frameData(std::string_view id, std::string_view value) {
    const EncodedText text = encodeText(value);
    std::string data(1, static_cast<char>(text.encoding));
    if (id == "COMM") {
        // Language, then an empty content descriptor.
        data += "eng";
        data += text.encoding == kUtf16 ? std::string(kByteOrderMark) + std::string(2, '\0')
                                        : std::string(1, '\0');
    }
    return data + text.bytes;
}

// An APIC frame of a front cover: the MIME type in ISO-8859-1, the type, the
// description in the encoding the frame names, and the bytes as they are.
std::string pictureFrameData(const TagPicture& picture) {
    const EncodedText description = encodeText(picture.description);
    std::string data(1, static_cast<char>(description.encoding));
    data += text::utf8ToLatin1(picture.mime);
    data.push_back('\0');
    data.push_back(static_cast<char>(kFrontCover));
    data += description.bytes;
    data.append(description.encoding == kUtf16 ? 2 : 1, '\0');
    return data + picture.bytes;
}

// A TXXX frame: one encoding for the description and the value, each cut
// as a text frame's text is; the description ends with its terminator.
std::string userTextFrameData(std::string_view description, std::string_view value) {
    const bool utf16 = !text::fitsLatin1(description) || !text::fitsLatin1(value);
    const EncodedText name = encodeText(description, utf16);
    const EncodedText content = encodeText(value, utf16);
    std::string data(1, static_cast<char>(name.encoding));
    data += name.bytes;
    data.append(name.encoding == kUtf16 ? 2 : 1, '\0');
    return data + content.bytes;
}

std::string numberAndTotal(const std::string& number, const std::string& total) {
    return total.empty() ? number : number + "/" + total;
}

// Gives a read-only file back its owner's write permission. Where that is not
// allowed the tag is still written; the file then stays read-only.
void makeOwnerWritable(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) {
        ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    }
}

}  // namespace

std::string renderId3Tag(const ID3StructV2& tag, bool omitEmpty) {
    std::string frames;
    for (std::size_t i = 0; i < kId3FrameIds.size(); ++i) {
        if (omitEmpty && (tag.*kId3Fields[i]).empty()) {
            continue;
        }
        appendFrame(frames, kId3FrameIds[i], frameData(kId3FrameIds[i], tag.*kId3Fields[i]));
    }
    // The other fields only when they hold something.
    const std::array<std::string, 3> more = {
        tag.More.Disc.empty() ? std::string() : numberAndTotal(tag.More.Disc, tag.More.DiscTotal),
        tag.More.AlbumArtist, tag.More.Composer};
    for (std::size_t i = 0; i < more.size(); ++i) {
        if (!more[i].empty()) {
            appendFrame(frames, kMoreId3FrameIds[i], frameData(kMoreId3FrameIds[i], more[i]));
        }
    }
    for (const auto& [description, value] : tag.More.UserTexts) {
        appendFrame(frames, "TXXX", userTextFrameData(description, value));
    }
    if (tag.More.Picture) {
        appendFrame(frames, "APIC", pictureFrameData(*tag.More.Picture));
    }
    std::string out = "ID3";
    out += std::string("\x03\x00\x00", 3);  // version 2.3.0, no flags
    appendSyncsafe(out, static_cast<std::uint32_t>(frames.size() + kPadding));
    return out + frames + std::string(kPadding, '\0');
}

std::int64_t leadingId3Size(TagSource& file) {
    std::int64_t offset = 0;
    while (const std::optional<TagHeader> header =
               parseTagHeader(file.readAt(offset, kHeaderSize))) {
        const std::int64_t length =
            static_cast<std::int64_t>(kHeaderSize) + header->size +
            (header->hasFooter() ? static_cast<std::int64_t>(kHeaderSize) : 0);
        if (offset + length > file.size()) {
            break;  // not a tag we could take out without guessing where the audio starts
        }
        offset += length;
    }
    return offset;
}

void writeId3Tag(TagSource& source, TagSink& out, const ID3StructV2& tag, bool omitEmpty) {
    const std::int64_t audioStart = leadingId3Size(source);
    const std::string header = renderId3Tag(tag, omitEmpty);
    out.write(header.data(), header.size());

    source.seek(audioStart);
    std::vector<char> buffer(
        static_cast<std::size_t>(std::min<std::int64_t>(kCopyChunk, source.size() + 1)));
    std::int64_t copied = 0;
    while (const std::size_t n = source.read(buffer.data(), buffer.size())) {
        out.write(buffer.data(), n);
        copied += static_cast<std::int64_t>(n);
    }
    if (copied != source.size() - audioStart) {
        throw FileError(
            describe("Cannot write", source.path(), "the file changed while it was tagged"));
    }
}

void WriteId3Tag(int sourceFd, int targetFd, const std::filesystem::path& shownName,
                 ID3StructV2 tag, bool omitEmpty) {
    TagSource source = TagSource::onDescriptor(sourceFd, shownName);
    DescriptorSink out(targetFd, shownName);
    writeId3Tag(source, out, tag, omitEmpty);
}

void WriteId3Tag(const std::filesystem::path& path, ID3StructV2 tag) {
    TagSource source(path);
    AtomicFile out(path, AtomicFile::Mode::Replace);
    DescriptorSink sink(out.fd(), path);
    writeId3Tag(source, sink, tag);
    makeOwnerWritable(path);
    out.commit();
}

}  // namespace varnel
