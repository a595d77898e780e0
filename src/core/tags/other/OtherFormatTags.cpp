/*
 * Reads the tags of formats handled through TagLib into TagFields. read may first try
 * readFlacDescribingPictures, which walks a FLAC file's metadata blocks itself so that a picture
 * block is parsed only from its start, and otherwise uses TagLib's FileRef. Both paths turn a
 * PropertyMap into fields with fieldsOf and pick one picture through PictureChoice. pictureOf
 * looks for pictures where each TagLib file type keeps them: FLAC blocks, Ogg comments, MP4 cover
 * atoms, ID3v2 APIC frames and APE cover items.
 */
#include "tags/other/OtherFormatTags.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <string>

#include "tags/TagInfo.h"
#include "tags/id3/Id3Tag.h"

namespace varnel {
namespace {

std::string utf8(const TagLib::String& text) {
    return text.to8Bit(true);
}

std::string bytesOf(const TagLib::ByteVector& data) {
    return std::string(data.data(), data.size());
}

// Every value of a property, joined; empty when the file has none. Several
// values are also kept apart in several.
std::string joined(const TagLib::PropertyMap& properties, const char* key,
                   SeveralValues* several = nullptr) {
    // Values that are empty after trimming are skipped in both outputs: " a", "" and "b" give "a;
    // b" and, when several is given, the list a, b. A lone value is not stored in several.
    const auto found = properties.find(key);
    if (found == properties.end()) {
        return {};
    }
    std::vector<std::string> values;
    std::string out;
    for (const TagLib::String& value : found->second) {
        std::string text = trimmedTagText(utf8(value));
        if (text.empty()) {
            continue;
        }
        out += (out.empty() ? "" : "; ") + text;
        values.push_back(std::move(text));
    }
    if (several != nullptr && values.size() > 1) {
        (*several)[key] = std::move(values);
    }
    return out;
}

// Keeps the front cover, else the first picture offered.
class PictureChoice {
public:
    void offer(std::string mime, std::string description, std::string bytes, unsigned type) {
        offer(TagPicture{std::move(mime), std::move(description), std::move(bytes)}, type);
    }
    // The first front cover ends the choice. Before that, the first picture stays and only a front
    // cover replaces it: back, front, back2 keeps front, and back, back2 keeps back.
    void offer(TagPicture picture, unsigned type) {
        if (front_) {
            return;
        }
        front_ = type == kFrontCover;
        if (front_ || !picture_) {
            picture_ = std::move(picture);
        }
    }
    bool haveFrontCover() const { return front_; }
    std::optional<TagPicture> take() { return std::move(picture_); }

private:
    std::optional<TagPicture> picture_;
    bool front_ = false;
};

void offerFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures,
                       PictureChoice& choice) {
    for (const TagLib::FLAC::Picture* picture : pictures) {
        choice.offer(utf8(picture->mimeType()), utf8(picture->description()),
                     bytesOf(picture->data()), static_cast<unsigned>(picture->type()));
    }
}

void offerId3Pictures(TagLib::ID3v2::Tag* tag, PictureChoice& choice) {
    if (tag == nullptr) {
        return;
    }
    for (const TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        // Only frames that really are AttachedPictureFrame are offered.
        if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            choice.offer(utf8(picture->mimeType()), utf8(picture->description()),
                         bytesOf(picture->picture()), static_cast<unsigned>(picture->type()));
        }
    }
}

void offerApePictures(TagLib::APE::Tag* tag, PictureChoice& choice) {
    if (tag == nullptr) {
        return;
    }
    // The value is the file name, a zero byte, then the bytes; the type is
    // known from the bytes only.
    for (const auto& [key, type] : {std::pair{"COVER ART (FRONT)", unsigned{kFrontCover}},
                                    std::pair{"COVER ART (OTHER)", 0u}}) {
        // FRONT is looked up first, so a front cover found there ends the choice before OTHER is
        // offered.
        const auto found = tag->itemListMap().find(key);
        if (found == tag->itemListMap().end()) {
            continue;
        }
        const std::string value = bytesOf(found->second.binaryData());
        const std::size_t zero = value.find('\0');
        // Without a zero byte, the whole value is taken as the image.
        const std::string bytes = zero == std::string::npos ? value : value.substr(zero + 1);
        choice.offer(imageTypeOf(bytes), {}, bytes, type);
    }
}

// The atom's format is trusted; an Unknown or other format falls back to imageTypeOf on the bytes.
std::string mp4ImageType(TagLib::MP4::CoverArt::Format format, const std::string& bytes) {
    switch (format) {
        case TagLib::MP4::CoverArt::JPEG:
            return "image/jpeg";
        case TagLib::MP4::CoverArt::PNG:
            return "image/png";
        case TagLib::MP4::CoverArt::GIF:
            return "image/gif";
        case TagLib::MP4::CoverArt::BMP:
            return "image/bmp";
        default:
            return imageTypeOf(bytes);
    }
}

// A file type not listed here, or a file without the tag that holds pictures, gives no picture.
std::optional<TagPicture> pictureOf(TagLib::File* file) {
    PictureChoice choice;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        offerFlacPictures(flac->pictureList(), choice);
    } else if (auto* ogg = dynamic_cast<TagLib::Ogg::File*>(file)) {
        // Ogg pictures sit inside the comment, when the tag is a XiphComment.
        if (auto* comment = dynamic_cast<TagLib::Ogg::XiphComment*>(ogg->tag())) {
            offerFlacPictures(comment->pictureList(), choice);
        }
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        if (mp4->tag() != nullptr && mp4->tag()->contains("covr")) {
            // MP4 cover art has no type; the first is the front cover.
            for (const TagLib::MP4::CoverArt& art : mp4->tag()->item("covr").toCoverArtList()) {
                const std::string bytes = bytesOf(art.data());
                choice.offer(mp4ImageType(art.format(), bytes), {}, bytes, kFrontCover);
            }
        }
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        // For AIFF, tag() is the ID3v2 tag. hasID3v2Tag keeps a file without one from offering
        // anything.
        offerId3Pictures(aiff->hasID3v2Tag() ? aiff->tag() : nullptr, choice);
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        offerId3Pictures(wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr, choice);
    } else if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        offerId3Pictures(mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag() : nullptr, choice);
    } else if (auto* wavpack = dynamic_cast<TagLib::WavPack::File*>(file)) {
        offerApePictures(wavpack->hasAPETag() ? wavpack->APETag() : nullptr, choice);
    } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(file)) {
        offerApePictures(ape->hasAPETag() ? ape->APETag() : nullptr, choice);
    }
    return choice.take();
}

// A number field and its total: "3/12" in one property, or the total in another.
void numberAndTotal(const TagLib::PropertyMap& properties, const char* numberKey,
                    std::initializer_list<const char*> totalKeys, std::string& number,
                    std::string& total) {
    // A number like "3/12" is split into 3 and 12. The total keys are tried in order only while no
    // total is known: TRACKNUMBER "3" with TOTALTRACKS "12" gives 3 and 12.
    auto [first, second] = splitNumberAndTotal(joined(properties, numberKey));
    number = std::move(first);
    total = std::move(second);
    for (const char* key : totalKeys) {
        if (total.empty()) {
            total = joined(properties, key);
        }
    }
}

// DATE and the numbers are not kept in several, so their several values stay only joined.
TagFields fieldsOf(const TagLib::PropertyMap& properties) {
    TagFields tags;
    tags.title = joined(properties, "TITLE", &tags.several);
    tags.artist = joined(properties, "ARTIST", &tags.several);
    tags.album = joined(properties, "ALBUM", &tags.several);
    tags.year = joined(properties, "DATE");
    tags.comment = joined(properties, "COMMENT", &tags.several);
    tags.genre = joined(properties, "GENRE", &tags.several);
    numberAndTotal(properties, "TRACKNUMBER", {"TRACKTOTAL", "TOTALTRACKS"}, tags.track,
                   tags.trackTotal);
    numberAndTotal(properties, "DISCNUMBER", {"DISCTOTAL", "TOTALDISCS"}, tags.disc,
                   tags.discTotal);
    tags.albumArtist = joined(properties, "ALBUMARTIST", &tags.several);
    tags.composer = joined(properties, "COMPOSER", &tags.several);
    return tags;
}

// A FLAC file: "fLaC", then metadata blocks, each after a header of a byte
// (the last-block flag and the type in 7 bits) and a 24-bit length.
constexpr std::string_view kFlacMagic = "fLaC";
constexpr unsigned kFlacComments = 4;
constexpr unsigned kFlacPicture = 6;

// The picture of a FLAC picture block at offset, read only as far as its start.
std::optional<std::pair<TagPicture, unsigned>> flacPictureStart(TagSource& file,
                                                                std::int64_t offset,
                                                                std::uint32_t length) {
    // Only the head is read at first. Only when that fails and the block is longer is it read
    // whole, so a short block is never read twice.
    auto picture = parseFlacPictureStart(
        file.readAt(offset, std::min<std::size_t>(length, kPictureHeadBytes)));
    if (!picture && length > kPictureHeadBytes) {
        // Its texts run past the part read: the block is read whole.
        picture = parseFlacPictureStart(file.readAt(offset, length));
    }
    return picture;
}

}  // namespace

std::optional<TagFields> OtherFormatTags::readFlacDescribingPictures(TagSource& file) {
    // Starts past the size leadingId3Size reports, so a FLAC stream with an ID3 tag in front still
    // matches.
    std::int64_t pos = leadingId3Size(file);
    if (file.readAt(pos, kFlacMagic.size()) != kFlacMagic) {
        return std::nullopt;
    }
    pos += static_cast<std::int64_t>(kFlacMagic.size());
    std::optional<TagFields> tags;
    PictureChoice choice;
    // Every block moves pos forward, and a block that runs past the end ends
    // the walk, so a hostile length cannot loop.
    for (bool last = false; !last;) {
        const std::string header = file.readAt(pos, 4);
        if (header.size() < 4) {
            break;
        }
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(header[i]); };
        last = (byte(0) & 0x80) != 0;
        const unsigned type = byte(0) & 0x7F;
        // Example: the header bytes 0x84 0x00 0x01 0x00 give last set, type 4 and length 256.
        const std::uint32_t length = (std::uint32_t{byte(1)} << 16) | (byte(2) << 8) | byte(3);
        pos += 4;
        // Four header bytes were read, so pos does not pass the size here. A block longer than
        // what remains ends the walk and keeps what was found.
        if (length > file.size() - pos) {
            break;
        }
        // Only the first comment block is used. Its picture comments are offered when it is
        // reached, in file order with the picture blocks.
        if (type == kFlacComments && !tags) {
            const std::string block = file.readAt(pos, length);
            TagLib::Ogg::XiphComment comment(TagLib::ByteVector(block.data(), block.size()));
            tags = fieldsOf(comment.properties());
            offerFlacPictures(comment.pictureList(), choice);
        } else if (type == kFlacPicture && !choice.haveFrontCover()) {
            if (auto picture = flacPictureStart(file, pos, length)) {
                choice.offer(std::move(picture->first), picture->second);
            }
        }
        pos += length;
    }
    // With no comment block, the result is nothing even when pictures were found, so read falls
    // back to TagLib.
    if (tags) {
        tags->picture = choice.take();
    }
    return tags;
}

std::optional<TagFields> OtherFormatTags::read(const std::filesystem::path& path,
                                               PictureRead pictures) {
    // The own walk only runs to describe pictures; with Whole, TagLib reads everything.
    if (pictures == PictureRead::Start) {
        try {
            TagSource file(path);
            if (std::optional<TagFields> tags = readFlacDescribingPictures(file)) {
                return tags;
            }
        } catch (const std::exception&) {
            // TagLib tries it next, and tells whether it can be read.
        }
    }
    // No audio properties: only the tags are wanted.
    TagLib::FileRef ref(path.c_str(), false);
    // FileRef picks the type from the file; a null ref or an invalid file gives nothing.
    if (ref.isNull() || ref.file() == nullptr || !ref.file()->isValid()) {
        return std::nullopt;
    }
    TagFields tags = fieldsOf(ref.file()->properties());
    tags.picture = pictureOf(ref.file());
    return tags;
}

}  // namespace varnel
