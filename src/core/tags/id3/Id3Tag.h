#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tags/TagInfo.h"

namespace varnel {

// The seven text fields of an MP3 file's ID3v2 tag, in UTF-8; an absent field is empty.
struct ID3StructV2 {
    std::string Title{};
    std::string Artist{};
    std::string Album{};
    std::string Year{};
    std::string Track{};
    std::string Comment{};
    std::string Genre{};
    // Disc and total as two numbers; the track and its total stay together in Track.
    MoreTags More{};

    bool operator==(const ID3StructV2&) const = default;
};

// The frames the reader fills its slots from and the writer writes, in this order.
inline constexpr std::array<std::string_view, 7> kId3FrameIds = {"TIT2", "TPE1", "TALB", "TRCK",
                                                                 "TYER", "TCON", "COMM"};

// The field of ID3StructV2 that belongs to each frame of kId3FrameIds.
inline constexpr std::array<std::string ID3StructV2::*, 7> kId3Fields = {
    &ID3StructV2::Title, &ID3StructV2::Artist, &ID3StructV2::Album,  &ID3StructV2::Track,
    &ID3StructV2::Year,  &ID3StructV2::Genre,  &ID3StructV2::Comment};

// The frames of the fields of MoreTags, in the order of TagInfo::MoreFrames,
// written after the seven above when they are not empty.
inline constexpr std::array<std::string_view, 3> kMoreId3FrameIds = {"TPOS", "TPE2", "TCOM"};

// The record of the tag read last. ReadId3Tag empties it and then fills it, so
// that the tag copy of a conversion can carry fields it does not set itself.
ID3StructV2& lastId3Tag();

// Reads the ID3v2 tag (versions 2.2 to 2.4) at the start of the file and also
// stores it in lastId3Tag(). Never raises and never changes the file: a file
// that cannot be read, has no tag or a damaged one gives empty or partly filled fields.
ID3StructV2 ReadId3Tag(const std::filesystem::path& path);

// Puts a fresh ID3v2.3 tag in front of the file's audio: the file is written
// anew beside the old one and renamed over it, with its permissions and the
// owner's write permission added. ID3v2 tags already at the start are replaced.
// Raises FileError; the file is then as it was.
void WriteId3Tag(const std::filesystem::path& path, ID3StructV2 tag);

// The same on descriptors the caller owns: reads the untagged file from
// sourceFd (from offset 0 to its size, leaving its offset alone) and writes the
// tagged file to targetFd, an empty file, from offset 0. targetFd is not synced;
// the caller syncs it and puts it in place. Raises FileError naming shownName.
// An output (omitEmpty) gets no frame for an empty field.
void WriteId3Tag(int sourceFd, int targetFd, const std::filesystem::path& shownName,
                 ID3StructV2 tag, bool omitEmpty = false);

// The working steps, for tests and the fuzzer.

// Reads the header and the tag of a file. Raises FileError when the file cannot be read.
TagInfo readTagInfo(const std::filesystem::path& path);
// With PictureRead::Start a picture is only described (see TagPicture), and
// its bytes past kPictureHeadBytes are not read.
TagInfo readTagInfo(TagSource& file, PictureRead pictures = PictureRead::Whole);
// Parses the start of a file (at least the whole tag) whose full size is fileSize.
TagInfo parseId3Tag(std::string_view fileStart, std::int64_t fileSize);
// The record of a TagInfo: its texts trimmed of blanks and control characters at both ends.
ID3StructV2 toId3Struct(const TagInfo& info);

// The bytes of the ID3v2.3 tag the writer puts in front of the audio: all
// seven frames of kId3FrameIds, or with omitEmpty only those that hold text.
std::string renderId3Tag(const ID3StructV2& tag, bool omitEmpty = false);

// Writes the file of source with a fresh tag in front of its audio to out.
void writeId3Tag(TagSource& source, TagSink& out, const ID3StructV2& tag, bool omitEmpty = false);

// Length of the ID3v2 tags at the start of a file (0 when there is none); a
// tag that claims to run past the end of the file is not counted.
std::int64_t leadingId3Size(TagSource& file);

}  // namespace varnel
