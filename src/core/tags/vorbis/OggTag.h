#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tags/TagInfo.h"

namespace varnel {

// The seven Vorbis comment fields, in UTF-8; an absent field is empty.
struct OGGTag {
    std::string Album{};
    std::string Title{};
    std::string Artist{};
    std::string Comment{};
    std::string Genre{};
    std::string Date{};
    std::string TrackNumber{};
    MoreTags More{};

    bool operator==(const OGGTag&) const = default;
};

// The reader's keys, matched against lower-cased comment names; the index is the OGGTag field.
inline constexpr std::array<std::string_view, 7> kOggReadKeys = {
    "album", "title", "artist", "comment", "genre", "date", "tracknumber"};
inline constexpr std::array<std::string OGGTag::*, 7> kOggFields = {
    &OGGTag::Album, &OGGTag::Title, &OGGTag::Artist,     &OGGTag::Comment,
    &OGGTag::Genre, &OGGTag::Date,  &OGGTag::TrackNumber};

// The comment names of MoreTags' texts, as written and (lower-cased) as read.
inline constexpr std::array<std::pair<std::string_view, std::string MoreTags::*>, 5>
    kOggMoreFields = {{{"TRACKTOTAL", &MoreTags::TrackTotal},
                       {"DISCNUMBER", &MoreTags::Disc},
                       {"DISCTOTAL", &MoreTags::DiscTotal},
                       {"ALBUMARTIST", &MoreTags::AlbumArtist},
                       {"COMPOSER", &MoreTags::Composer}}};
// The comment that holds a picture: a FLAC picture block in base64.
inline constexpr std::string_view kOggPictureName = "METADATA_BLOCK_PICTURE";

// One comment of a Vorbis comment block.
struct TStrComment {
    std::string Name;   // empty when the comment has no valid name
    std::string Value;  // UTF-8
    std::string Full;   // Name "=" Value, or Value alone when there is no name
};
using TStrComments = std::vector<TStrComment>;

// Splits a comment at its first "="; the name may only hold the characters 0x20
// to 0x7D. Invalid UTF-8 in the value becomes U+FFFD.
TStrComment parseComment(std::string_view bytes);

// Reads the comments of the first Vorbis stream of an Ogg file into tag (all
// seven fields; names match without regard to case, the last of a name wins).
// Never changes the file. Raises FileError "Cannot open <path>: <cause>", and
// then leaves tag as it was.
// With PictureRead::Start a picture is only described (see TagPicture): only
// the start of its comment is decoded.
void ReadOggTag(const std::filesystem::path& path, OGGTag& tag,
                PictureRead pictures = PictureRead::Whole);

// Replaces the comments of the first Vorbis stream by the non-empty fields of tag.
// The file is written anew beside the old one and renamed over it, with its
// permissions; its audio pages are copied as they are. Returns true when the file
// was replaced. Raises FileError ("Cannot open <path>: <cause>", "Cannot write
// comments: <cause>", or the cause of a failed replacement); the file is then as it was.
bool WriteOggTag(const std::filesystem::path& path, OGGTag tag);

// The same on descriptors the caller owns: reads the untagged file from
// sourceFd (from offset 0 to its size, leaving its offset alone) and writes the
// tagged file to targetFd, an empty file, from offset 0. targetFd is not synced;
// the caller syncs it and puts it in place. Returns true when the tagged file
// was written. An input that is not an Ogg file with a Vorbis stream whose
// comments can be rewritten raises FileError, as above, naming shownName, like
// a failure to read or write.
bool WriteOggTag(int sourceFd, int targetFd, const std::filesystem::path& shownName, OGGTag tag);

// The working steps on any source and sink, for tests and the fuzzer.
void readOggTag(TagSource& file, OGGTag& tag, PictureRead pictures = PictureRead::Whole);
void writeOggTag(TagSource& file, TagSink& out, const OGGTag& tag);

}  // namespace varnel
