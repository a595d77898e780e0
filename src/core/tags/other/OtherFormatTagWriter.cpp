/*
 * Writes tags into FLAC, Ogg Opus and MP4 outputs through TagLib. write copies the untagged source
 * into the target when they differ, wraps the target in a DescriptorStream and passes it to
 * tagWithTagLib. That function opens the TagLib file type chosen by extension and fills it, with
 * setVorbisComments for FLAC and Opus and setMp4Atoms for MP4. Each known field is removed before
 * it is set, so an empty field clears what the file held. Afterwards the stream's recorded failure
 * is checked before TagLib's own result.
 */
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mp4file.h>
#include <taglib/opusfile.h>
#include <taglib/xiphcomment.h>

#include <array>
#include <charconv>
#include <utility>

#include "base/Error.h"
#include "base/Extension.h"
#include "tags/TagInfo.h"
#include "tags/other/DescriptorStream.h"
#include "tags/other/OtherFormatTags.h"

namespace varnel {
namespace {

TagLib::String text(const std::string& utf8) {
    return TagLib::String(utf8, TagLib::String::UTF8);
}

TagLib::ByteVector bytes(const std::string& data) {
    return TagLib::ByteVector(data.data(), static_cast<unsigned int>(data.size()));
}

// The Vorbis comment name of each text field, and the field.
constexpr std::array<std::pair<const char*, std::string TagTexts::*>, 12> kVorbisNames = {{
    {"TITLE", &TagTexts::title},
    {"ARTIST", &TagTexts::artist},
    {"ALBUM", &TagTexts::album},
    {"DATE", &TagTexts::year},
    {"COMMENT", &TagTexts::comment},
    {"GENRE", &TagTexts::genre},
    {"TRACKNUMBER", &TagTexts::track},
    {"TRACKTOTAL", &TagTexts::trackTotal},
    {"DISCNUMBER", &TagTexts::disc},
    {"DISCTOTAL", &TagTexts::discTotal},
    {"ALBUMARTIST", &TagTexts::albumArtist},
    {"COMPOSER", &TagTexts::composer},
}};

// Returns a new block for TagLib's addPicture, which takes it over. It is always typed as the
// front cover, whatever type the source picture had.
TagLib::FLAC::Picture* flacPicture(const TagPicture& picture) {
    auto* block = new TagLib::FLAC::Picture();
    block->setType(TagLib::FLAC::Picture::FrontCover);
    block->setMimeType(text(picture.mime));
    block->setDescription(text(picture.description));
    block->setData(bytes(picture.bytes));
    return block;
}

// A field the source held more than once becomes one comment a value.
void setVorbisComments(TagLib::Ogg::XiphComment& comment, const TagFields& tags) {
    // removeFields runs for every name, so a field left empty in tags is deleted from the file
    // rather than kept from before.
    for (const auto& [name, field] : kVorbisNames) {
        comment.removeFields(name);
        const std::string& value = tags.*field;
        if (value.empty()) {
            continue;
        }
        // When several holds the separate values behind the joined text, each goes into a comment
        // of its own. Passing false to addField keeps the siblings added before instead of
        // replacing them.
        if (const auto* several = severalFor(tags.several, name, value)) {
            for (const std::string& one : *several) {
                comment.addField(name, text(one), false);
            }
        } else {
            comment.addField(name, text(value));
        }
    }
    // Removal and adding run in separate passes, so adding with false never loses a value just
    // added for the same name.
    for (const auto& [name, value] : tags.userTexts) {
        comment.removeFields(text(name));
    }
    for (const auto& [name, value] : tags.userTexts) {
        comment.addField(text(name), text(value), false);
    }
    // Pictures held as comments are dropped; the caller adds the new picture.
    comment.removeAllPictures();
}

// A number as MP4's track and disc atoms hold it; 0 when it is none.
int mp4Number(const std::string& value) {
    // from_chars must consume the whole text and give 1 to 65535. "7" gives 7, while "7/12", "0",
    // "x" and "70000" give 0.
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end == value.data() + value.size() && number > 0 &&
                   number <= 0xFFFF
               ? number
               : 0;
}

// Types other than these four are stored as Unknown.
TagLib::MP4::CoverArt::Format coverFormat(const std::string& mime) {
    const std::string type = normalImageType(mime);
    if (type == "image/jpeg") {
        return TagLib::MP4::CoverArt::JPEG;
    }
    if (type == "image/png") {
        return TagLib::MP4::CoverArt::PNG;
    }
    if (type == "image/gif") {
        return TagLib::MP4::CoverArt::GIF;
    }
    if (type == "image/bmp") {
        return TagLib::MP4::CoverArt::BMP;
    }
    return TagLib::MP4::CoverArt::Unknown;
}

void setMp4Atoms(TagLib::MP4::Tag& tag, const TagFields& tags) {
    static constexpr std::array<std::pair<const char*, std::string TagTexts::*>, 8> kAtoms = {{
        {"\251nam", &TagTexts::title},
        {"\251ART", &TagTexts::artist},
        {"\251alb", &TagTexts::album},
        {"aART", &TagTexts::albumArtist},
        {"\251day", &TagTexts::year},
        {"\251gen", &TagTexts::genre},
        {"\251wrt", &TagTexts::composer},
        {"\251cmt", &TagTexts::comment},
    }};
    // Each atom is removed first, so an empty field leaves the file without that atom.
    for (const auto& [atom, field] : kAtoms) {
        const TagLib::String key(atom, TagLib::String::Latin1);
        tag.removeItem(key);
        if (!(tags.*field).empty()) {
            tag.setItem(key, TagLib::StringList(text(tags.*field)));
        }
    }
    // A track or disc atom is written only when its number is valid. A total that is not valid
    // goes in as 0: track "3" with total "" becomes the pair 3 and 0.
    for (const auto& [atom, number, total] :
         {std::tuple{"trkn", &TagTexts::track, &TagTexts::trackTotal},
          std::tuple{"disk", &TagTexts::disc, &TagTexts::discTotal}}) {
        tag.removeItem(atom);
        if (const int n = mp4Number(tags.*number)) {
            tag.setItem(atom, TagLib::MP4::Item(n, mp4Number(tags.*total)));
        }
    }
    // Texts of their own as other programs write them: freeform atoms of
    // iTunes' mean, named like the Vorbis comment.
    for (const auto& [name, value] : tags.userTexts) {
        // These items are only set, never removed first, so freeform items that tags does not name
        // stay in the file.
        tag.setItem(text("----:com.apple.iTunes:" + name), TagLib::StringList(text(value)));
    }
    // The old cover list is always removed, so with no picture the file ends with none.
    tag.removeItem("covr");
    if (tags.picture) {
        TagLib::MP4::CoverArtList covers;
        covers.append(
            TagLib::MP4::CoverArt(coverFormat(tags.picture->mime), bytes(tags.picture->bytes)));
        tag.setItem("covr", TagLib::MP4::Item(covers));
    }
}

// Gives the file its tags through TagLib; false when TagLib does not take
// the file as one of its kind or refuses to save it.
bool tagWithTagLib(DescriptorStream& stream, const std::string& ext, const TagFields& tags) {
    // False skips reading audio properties. The comment block is created when it is missing, and
    // every picture block is removed before the new one is added.
    if (ext == ".flac") {
        TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
        if (!file.isValid()) {
            return false;
        }
        setVorbisComments(*file.xiphComment(true), tags);
        file.removePictures();
        if (tags.picture) {
            file.addPicture(flacPicture(*tags.picture));
        }
        return file.save();
    }
    // Opus has no picture blocks, so the picture goes into the comment, after setVorbisComments
    // dropped the old ones.
    if (ext == ".opus") {
        TagLib::Ogg::Opus::File file(&stream, false);
        if (!file.isValid() || file.tag() == nullptr) {
            return false;
        }
        setVorbisComments(*file.tag(), tags);
        if (tags.picture) {
            file.tag()->addPicture(flacPicture(*tags.picture));
        }
        return file.save();
    }
    // Any other extension arrives here, and write lets only ".m4a" through to this point.
    TagLib::MP4::File file(&stream, false);
    if (!file.isValid() || file.tag() == nullptr) {
        return false;
    }
    setMp4Atoms(*file.tag(), tags);
    return file.save();
}

}  // namespace

bool OtherFormatTags::writes(std::string_view ext) {
    return ext == ".flac" || ext == ".opus" || ext == ".m4a";
}

// The extension check comes first, then the whole copy, then tagging in place. The copy must be
// complete before TagLib opens the target, because TagLib reads the file it edits.
void OtherFormatTags::write(int sourceFd, int targetFd, const std::string& shownName,
                            const TagFields& tags) {
    const std::string ext = lowerExtension(shownName);
    if (!writes(ext)) {
        throw FileError(shownName, "no tags are written into files of this kind");
    }
    if (sourceFd != targetFd) {
        // The untagged output first, whole; TagLib then edits the copy in place.
        TagSource source = TagSource::onDescriptor(sourceFd, shownName);
        DescriptorSink sink(targetFd, shownName);
        std::string buffer(1 << 20, '\0');
        // The loop ends when a read gives 0 bytes.
        while (const std::size_t n = source.read(buffer.data(), buffer.size())) {
            sink.write(buffer.data(), n);
        }
    }
    DescriptorStream stream(targetFd, shownName);
    const bool saved = tagWithTagLib(stream, ext, tags);
    // Checked before saved: TagLib does not look at the stream's failures, so a full disk can come
    // with a save that reports success.
    if (!stream.error().empty()) {
        throw FileError(describe("Cannot write", shownName, stream.error()));
    }
    if (!saved) {
        throw FileError(shownName, "cannot write the tags into the file");
    }
}

}  // namespace varnel
