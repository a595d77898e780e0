/*
 * Rewrites the header of an ASF (WMA) file with new tag values and copies everything after the old
 * header byte for byte. writeWmaTag first builds the whole new header in renderWmaHeader, then
 * writeTagged writes it and copies the rest. The header is assembled from pieces. Objects the
 * writer owns (the content description, the extended content description, the file properties and,
 * with more tags, the header extension) are parsed and re-rendered. Every other object is carried
 * over by reference and read from the source only at assembly. A null `more` writes just the
 * record's fields and keeps empty values; a non-null `more` drops empty values and adds the extra
 * attributes and the picture. An old header that cannot be parsed completely gives false with
 * nothing written, while a source that changes during the write raises FileError.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "tags/TagInfo.h"
#include "tags/wma/AsfFormat.h"
#include "tags/wma/AsfHeader.h"
#include "tags/wma/WmaTag.h"

namespace varnel {
namespace {

using namespace asf;

// The largest read copyRange makes at once: 1 << 20 = 1048576 bytes. Memory stays bounded however
// long the audio is.
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;
// newHeaderObjects raises FileError when an extended content description holds more descriptors
// than this after replacement.
constexpr std::size_t kMaxDescriptors = 0xFFFF;

// The extended attributes the writer owns; any copy of them is replaced.
constexpr std::array<std::string_view, 8> kReplacedNames = {
    kTitle, kAuthor, kDescription, kAlbumTitle, kYear, kDate, kGenre, kTrackNumber};

// A kString descriptor; the name and the text both go through encodeString.
Descriptor stringDescriptor(std::string_view name, std::string_view text) {
    return {encodeString(name), kString, encodeString(text)};
}

// The value is stored as four little-endian bytes under kDword, so 7 becomes 07 00 00 00.
Descriptor dwordDescriptor(std::string_view name, std::uint32_t value) {
    std::string bytes;
    appendLittleEndian(bytes, value, 4);
    return {encodeString(name), kDword, bytes};
}

// Copyright and rating stay as they were. An output (omitEmpty) keeps an
// empty text empty instead of storing a lone terminator.
ContentDescription describedFor(const WMATagRecord& tag, ContentDescription kept, bool omitEmpty) {
    // `kept` is a by-value copy of the parsed old object. Only the three texts below change in it;
    // every other field passes through as parsed.
    const auto text = [omitEmpty](const std::string& value) {
        return omitEmpty && value.empty() ? std::string() : encodeString(value);
    };
    kept.texts[ContentDescription::Title] = text(wmaFieldText(tag.Title));
    kept.texts[ContentDescription::Author] = text(wmaFieldText(tag.Artist));
    kept.texts[ContentDescription::Description] = text(wmaFieldText(tag.Description));
    return kept;
}

// Replaced as well when the fields beyond the record are written.
constexpr std::array<std::string_view, 4> kMoreNames = {kPartOfSet, kAlbumArtist, kComposer,
                                                        kPicture};

// True when the descriptor's name matches any entry of `names` under sameName.
bool isNamed(const Descriptor& descriptor, const auto& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return sameName(descriptor.name, name); });
}

// Measures the rendered picture itself, so the limit applies to the exact bytes an attribute would
// hold.
bool fitsAttribute(const TagPicture& picture) {
    return renderPicture(picture).size() <= kMaxAttributeBytes;
}

// The metadata library takes a picture too large for an attribute, in place
// of any picture it held.
void placeLargePicture(HeaderExtension& extension, const MoreTags& more) {
    // `large` holds only when a picture is given and its rendering exceeds kMaxAttributeBytes.
    const bool large = more.Picture && !fitsAttribute(*more.Picture);
    bool placed = false;
    // Picture records are erased from every complete library, even when the new picture is small
    // or absent. A small picture then lives only in the extended content description, and no stale
    // copy stays behind.
    for (std::string& object : extension.objects) {
        if (!isGuid(object, kMetadataLibrary)) {
            continue;
        }
        MetadataLibrary library =
            parseMetadataLibrary(std::string_view(object).substr(kObjectHeaderSize));
        // An incomplete library is neither edited nor re-rendered; its object string stays as
        // parsed.
        if (!library.complete) {
            continue;
        }
        std::erase_if(library.records,
                      [](const LibraryRecord& record) { return sameName(record.name, kPicture); });
        // A large picture goes into the first complete library only; later libraries are just
        // cleared.
        if (large && !placed) {
            library.records.push_back(
                {0, 0, encodeString(kPicture), kBytes, renderPicture(*more.Picture)});
            placed = true;
        }
        // Overwrites the object string in place, so the extension keeps its order of objects.
        object = renderMetadataLibrary(library);
    }
    // No complete library existed, so a new one holding only the picture is appended to the
    // extension.
    if (large && !placed) {
        MetadataLibrary library;
        library.records.push_back(
            {0, 0, encodeString(kPicture), kBytes, renderPicture(*more.Picture)});
        extension.objects.push_back(renderMetadataLibrary(library));
    }
}

// One attribute, or one a value when the field holds several: an attribute
// may stand more than once in the extended content description. The author
// stands once, in the content description, and keeps its values joined.
void addTexts(ExtendedContentDescription& extended, std::string_view name, const std::string& text,
              const std::vector<std::string>* several) {
    // Without a list of values the whole text becomes one descriptor. With a list, `text` is not
    // used and each value becomes its own descriptor of the same name.
    if (several == nullptr) {
        extended.descriptors.push_back(stringDescriptor(name, text));
        return;
    }
    for (const std::string& value : *several) {
        extended.descriptors.push_back(stringDescriptor(name, value));
    }
}

void addMoreAttributes(ExtendedContentDescription& extended, const MoreTags& more) {
    // The part of set is written only when Disc is set. For example, Disc "3" with DiscTotal "12"
    // gives "3/12", and with no total it gives "3"; a total without a disc is dropped.
    if (!more.Disc.empty()) {
        const std::string part =
            more.DiscTotal.empty() ? more.Disc : more.Disc + "/" + more.DiscTotal;
        extended.descriptors.push_back(stringDescriptor(kPartOfSet, part));
    }
    // severalFor decides whether the album artist is stored as one joined text or as one
    // descriptor per value.
    if (!more.AlbumArtist.empty()) {
        addTexts(extended, kAlbumArtist, more.AlbumArtist,
                 severalFor(more.Several, "ALBUMARTIST", more.AlbumArtist));
    }
    if (!more.Composer.empty()) {
        addTexts(extended, kComposer, more.Composer,
                 severalFor(more.Several, "COMPOSER", more.Composer));
    }
    // User texts are added as given, empty ones included, and after the fixed attributes.
    for (const auto& [name, value] : more.UserTexts) {
        extended.descriptors.push_back(stringDescriptor(name, value));
    }
    // A larger picture goes into the metadata library.
    if (more.Picture && fitsAttribute(*more.Picture)) {
        extended.descriptors.push_back(
            {encodeString(kPicture), kBytes, renderPicture(*more.Picture)});
    }
}

// tag is null for a second extended content description, whose copies of
// the written attributes go; more is null when only the record is written.
void replaceAttributes(ExtendedContentDescription& extended, const WMATagRecord* tag,
                       const MoreTags* more) {
    // kReplacedNames are always removed. The names of kMoreNames and of the user texts are removed
    // only when `more` is given, because only then are they written again.
    std::erase_if(extended.descriptors, [more](const Descriptor& descriptor) {
        return isNamed(descriptor, kReplacedNames) ||
               (more != nullptr && (isNamed(descriptor, kMoreNames) ||
                                    std::any_of(more->UserTexts.begin(), more->UserTexts.end(),
                                                [&descriptor](const auto& text) {
                                                    return sameName(descriptor.name, text.first);
                                                })));
    });
    if (tag != nullptr) {
        // An output gets no empty attributes.
        for (const auto& [name, value] : {std::pair{kAlbumTitle, wmaFieldText(tag->Album)},
                                          std::pair{kYear, wmaFieldText(tag->Year)},
                                          std::pair{kGenre, wmaFieldText(tag->Genre)}}) {
            // A record-only write (`more` null) writes album, year and genre even when empty. A
            // write with `more` skips empty ones.
            if (!value.empty() || more == nullptr) {
                // Only the genre, and only with `more`, may be split into one descriptor per
                // value.
                const bool genre = name == kGenre && more != nullptr;
                addTexts(extended, name, value,
                         genre ? severalFor(more->Several, "GENRE", value) : nullptr);
            }
        }
        // An output's track number 0 is no track number: none is invented.
        if (tag->TrackNumber != 0 || more == nullptr) {
            // The track number is always a four-byte dword, 0 included, for a record-only write.
            extended.descriptors.push_back(dwordDescriptor(kTrackNumber, tag->TrackNumber));
        }
        // The extra attributes follow the record's attributes, in the order addMoreAttributes adds
        // them.
        if (more != nullptr) {
            addMoreAttributes(extended, *more);
        }
    }
}

// One object of the new header: fresh bytes, or an object copied from the old file.
struct Piece {
    // Fresh object bytes, header and body; empty when `copied` is set.
    std::string bytes;
    // Points into the HeaderLayout the piece came from, so that layout must outlive the piece. The
    // object's bytes are read from the source only when the header is assembled.
    const ObjectRef* copied = nullptr;

    // A copied piece reports the size recorded in the old header, so the new header size is known
    // without reading the object.
    std::int64_t size() const {
        return copied ? copied->size : static_cast<std::int64_t>(bytes.size());
    }
};

// Reads in chunks of at most kCopyChunk bytes and advances by what each read returned, so short
// reads just continue. A read that returns nothing while bytes remain means the file shrank, which
// raises FileError.
void copyRange(TagSource& source, TagSink& out, std::int64_t offset, std::int64_t size) {
    while (size > 0) {
        const std::string chunk =
            source.readAt(offset, static_cast<std::size_t>(std::min<std::int64_t>(
                                      size, static_cast<std::int64_t>(kCopyChunk))));
        if (chunk.empty()) {
            throw FileError(
                describe("Cannot write", source.path(), "the file changed while it was tagged"));
        }
        out.write(chunk.data(), chunk.size());
        offset += static_cast<std::int64_t>(chunk.size());
        size -= static_cast<std::int64_t>(chunk.size());
    }
}

// Exactly size bytes at offset; a shorter read means the file shrank meanwhile.
std::string readExactly(TagSource& source, std::int64_t offset, std::int64_t size) {
    std::string bytes = source.readAt(offset, static_cast<std::size_t>(size));
    if (static_cast<std::int64_t>(bytes.size()) != size) {
        throw FileError(
            describe("Cannot write", source.path(), "the file changed while it was tagged"));
    }
    return bytes;
}

// The objects of the new header, or nothing when the old one cannot be rewritten faithfully.
std::optional<std::vector<Piece>> newHeaderObjects(TagSource& source, const HeaderLayout& layout,
                                                   const WMATagRecord& tag, const MoreTags* more) {
    std::vector<Piece> pieces;
    bool haveDescription = false;
    bool haveExtended = false;
    bool haveExtension = false;
    // Walks the old objects in their order. Re-rendered objects stand where the old ones stood;
    // only descriptions and an extension that did not exist are appended at the end.
    for (const ObjectRef& object : layout.objects) {
        if (object.id == kContentDescription) {
            // A second one could only contradict the first.
            if (haveDescription) {
                continue;
            }
            // readBody reads the object's body from the source.
            const ContentDescription old = parseContentDescription(readBody(source, object));
            // A description that does not parse completely declines the whole write rather than
            // lose what it held.
            if (!old.complete) {
                return std::nullopt;
            }
            // A write with `more` omits empty texts, and a record-only write keeps them.
            pieces.push_back({renderContentDescription(describedFor(tag, old, more != nullptr))});
            haveDescription = true;
        } else if (object.id == kExtendedContentDescription) {
            ExtendedContentDescription extended =
                parseExtendedContentDescription(readBody(source, object));
            if (!extended.complete) {
                return std::nullopt;
            }
            // Every extended content description is kept. The first gets the new values; later
            // ones only lose their copies of the written attributes.
            replaceAttributes(extended, haveExtended ? nullptr : &tag, more);
            // Checked after replacement, since new multi-value attributes can raise the count.
            if (extended.descriptors.size() > kMaxDescriptors) {
                throw FileError(describe("Cannot write", source.path(), "too many attributes"));
            }
            pieces.push_back({renderExtendedContentDescription(extended)});
            haveExtended = true;
        } else if (object.id == kHeaderExtension && more != nullptr && !haveExtension) {
            HeaderExtension extension = parseHeaderExtension(readBody(source, object));
            if (!extension.complete) {
                return std::nullopt;
            }
            placeLargePicture(extension, *more);
            pieces.push_back({renderHeaderExtension(extension)});
            haveExtension = true;
        } else if (object.id == kFileProperties) {
            // The file properties object is always rebuilt from fresh bytes, because its file size
            // field is patched later. One too short to hold that 8-byte field at kFileSizeOffset
            // declines the write.
            if (object.size < static_cast<std::int64_t>(kFileSizeOffset + 8)) {
                return std::nullopt;
            }
            pieces.push_back({source.readAt(object.offset, static_cast<std::size_t>(object.size))});
        } else {
            pieces.push_back({{}, &object});
        }
    }
    if (!haveDescription) {
        // A file without a content description gets one built from an empty description.
        pieces.push_back({renderContentDescription(describedFor(tag, {}, more != nullptr))});
    }
    if (!haveExtended) {
        ExtendedContentDescription extended;
        replaceAttributes(extended, &tag, more);
        pieces.push_back({renderExtendedContentDescription(extended)});
    }
    // A header extension is made only when a large picture needs a metadata library to live in.
    if (!haveExtension && more != nullptr && more->Picture && !fitsAttribute(*more->Picture)) {
        HeaderExtension extension;
        extension.reserved.assign(kHeaderExtensionReserved.begin(), kHeaderExtensionReserved.end());
        extension.reserved += std::string("\x06\x00", 2);
        placeLargePicture(extension, *more);
        pieces.push_back({renderHeaderExtension(extension)});
    }
    return pieces;
}

std::optional<std::string> renderWmaHeader(TagSource& source, const WMATagRecord& record,
                                           const MoreTags* more, std::int64_t& audioStart) {
    // readHeaderLayout gives the old header's size, its reserved bytes and the offset and size of
    // each object.
    const std::optional<HeaderLayout> layout = readHeaderLayout(source);
    // Everything after the header is copied as it is, so it must begin where the header says.
    if (!layout || !layout->complete || !isGuid(source.readAt(layout->size, 16), kDataObject)) {
        return std::nullopt;
    }
    std::optional<std::vector<Piece>> pieces = newHeaderObjects(source, *layout, record, more);
    if (!pieces) {
        return std::nullopt;
    }

    // The header object's own fixed part plus every piece.
    std::int64_t headerSize = kHeaderObjectSize;
    for (const Piece& piece : *pieces) {
        headerSize += piece.size();
    }
    // The bytes after the old header are copied unchanged, so the new file size is the new header
    // plus this rest. For example, an old header of 5000 bytes in a 1005000-byte file leaves rest
    // 1000000; a new header of 5200 bytes gives a size of 1005200.
    const std::int64_t rest = source.size() - layout->size;
    for (Piece& piece : *pieces) {
        // File properties are never a copied piece, so each one gets the new file size written
        // into its fresh bytes.
        if (!piece.copied && isGuid(piece.bytes, kFileProperties)) {
            std::string size;
            appendLittleEndian(size, static_cast<std::uint64_t>(headerSize + rest), 8);
            piece.bytes.replace(kFileSizeOffset, size.size(), size);
        }
    }

    // The header object's GUID, its total size in 8 bytes, the object count in 4 bytes, then the
    // old reserved bytes unchanged.
    std::string header(reinterpret_cast<const char*>(kHeaderObject.data()), kHeaderObject.size());
    appendLittleEndian(header, static_cast<std::uint64_t>(headerSize), 8);
    appendLittleEndian(header, pieces->size(), 4);
    header += layout->reserved;

    for (const Piece& piece : *pieces) {
        // Copied objects are read only now, and readExactly raises FileError if one comes back
        // short.
        header += piece.copied ? readExactly(source, piece.copied->offset, piece.copied->size)
                               : piece.bytes;
    }
    // Copying resumes at the old header's end, where the data object was found.
    audioStart = layout->size;
    return header;
}

// The new header, then everything after the old one byte for byte.
void writeTagged(TagSource& source, TagSink& out, const std::string& header,
                 std::int64_t audioStart) {
    out.write(header.data(), header.size());
    copyRange(source, out, audioStart, source.size() - audioStart);
    // A byte at the old end of the file means it grew during the copy, so the output would miss
    // data.
    if (!source.readAt(source.size(), 1).empty()) {
        throw FileError(
            describe("Cannot write", source.path(), "the file changed while it was tagged"));
    }
}

}  // namespace

// Returns false when the old header cannot be rewritten faithfully; nothing is written to `out`
// then.
bool writeWmaTag(TagSource& source, TagSink& out, const WMATagRecord& record,
                 const MoreTags* more) {
    std::int64_t audioStart = 0;
    const std::optional<std::string> header = renderWmaHeader(source, record, more, audioStart);
    if (!header) {
        return false;
    }
    writeTagged(source, out, *header, audioStart);
    return true;
}

// Tags the file open on sourceFd into targetFd with the record's fields only; `shownName` is used
// in messages.
bool WriteWmaTag(int sourceFd, int targetFd, const std::filesystem::path& shownName,
                 WMATagRecord record) {
    TagSource source = TagSource::onDescriptor(sourceFd, shownName);
    DescriptorSink out(targetFd, shownName);
    return writeWmaTag(source, out, record);
}

// Same as the record-only overload, but with the extra attributes and picture of `more`.
bool WriteWmaTag(int sourceFd, int targetFd, const std::filesystem::path& shownName,
                 WMATagRecord record, const MoreTags& more) {
    TagSource source = TagSource::onDescriptor(sourceFd, shownName);
    DescriptorSink out(targetFd, shownName);
    return writeWmaTag(source, out, record, &more);
}

// Rewrites the file at `path` in place, with the record's fields only.
bool WriteWmaTag(const std::filesystem::path& path, WMATagRecord record) {
    TagSource source(path);
    std::int64_t audioStart = 0;
    const std::optional<std::string> header = renderWmaHeader(source, record, nullptr, audioStart);
    if (!header) {
        return false;  // nothing is created beside a file that is not rewritten
    }
    // The replacement file is opened only after the new header was built. `commit` comes after the
    // copy and the growth check, so a FileError raised there stops before it.
    AtomicFile out(path, AtomicFile::Mode::Replace);
    DescriptorSink sink(out.fd(), path);
    writeTagged(source, sink, *header, audioStart);
    out.commit();
    return true;
}

}  // namespace varnel
