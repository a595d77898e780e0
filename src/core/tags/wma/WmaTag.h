#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tags/TagInfo.h"
#include "tags/TextEncoding.h"

namespace varnel {

// The attributes of a ".wma" file in a flat record of fixed-size fields:
// zero-terminated UTF-8 texts, each at most its size less one byte.
struct WMATagRecord {
    std::int32_t Valid = 0;  // -1 when attributes were read
    char Year[128] = {};
    std::uint16_t TrackNumber = 0;
    char Artist[128] = {};
    char Title[128] = {};
    char Album[128] = {};
    char Description[255] = {};
    char Extra[128] = {};  // only the old-style header parse fills it
    char Genre[32] = {};
    char Filler[3] = {};
};

static_assert(sizeof(WMATagRecord) == 936);
static_assert(offsetof(WMATagRecord, Year) == 4);
static_assert(offsetof(WMATagRecord, TrackNumber) == 132);
static_assert(offsetof(WMATagRecord, Artist) == 134);
static_assert(offsetof(WMATagRecord, Title) == 262);
static_assert(offsetof(WMATagRecord, Album) == 390);
static_assert(offsetof(WMATagRecord, Description) == 518);
static_assert(offsetof(WMATagRecord, Extra) == 773);
static_assert(offsetof(WMATagRecord, Genre) == 901);

// Stores a UTF-8 text in a field, cut on a character boundary to the field size less one byte.
template <std::size_t N>
void setWmaField(char (&field)[N], std::string_view utf8) {
    const std::string text = text::truncateUtf8(utf8, N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
}

// The text of a field: its bytes up to the first zero, never past its end.
template <std::size_t N>
std::string wmaFieldText(const char (&field)[N]) {
    return std::string(field, std::find(field, field + N, '\0'));
}

// Reads the attributes of a ".wma" file (title, author, album, year, track,
// description, genre) from its ASF header; a file in the old-style header
// layout is read by a parse of its own. Fills record and returns true when
// attributes were found; otherwise record is left as it was. Never raises and
// never changes the file: a damaged header gives empty or partly filled fields.
bool ReadWmaTag(const std::filesystem::path& path, WMATagRecord& record);
// The same, and the fields beyond the record's (part of set, album artist,
// composer, picture) into more when attributes were found.
bool ReadWmaTag(const std::filesystem::path& path, WMATagRecord& record, MoreTags& more);

// Writes the record's title, author, album, year, description, genre and track
// number into the ASF header of the file; all seven are written, empty ones too.
// The file is written anew beside the old one and renamed over it, keeping its
// permissions; the audio data after the header is copied byte for byte.
// Returns false, leaving the file untouched, when it is not an ASF file whose
// header can be rewritten. Raises FileError when the file cannot be read or
// written; the file is then as it was.
bool WriteWmaTag(const std::filesystem::path& path, WMATagRecord record);

// The same on descriptors the caller owns: reads the untagged file from
// sourceFd (from offset 0 to its size, leaving its offset alone) and writes the
// tagged file to targetFd, an empty file, from offset 0. targetFd is not synced;
// the caller syncs it and puts it in place. Returns false, having written
// nothing, when the input is not an ASF file whose header can be rewritten.
// Raises FileError naming shownName when it cannot be read or written.
bool WriteWmaTag(int sourceFd, int targetFd, const std::filesystem::path& shownName,
                 WMATagRecord record);
// The same, also writing the fields of more that hold something (WM/PartOfSet,
// WM/AlbumArtist, WM/Composer, WM/Picture) in place of any the file had, and
// the track number only when it is not 0. A picture too large for an
// attribute goes into the metadata library of the header extension.
bool WriteWmaTag(int sourceFd, int targetFd, const std::filesystem::path& shownName,
                 WMATagRecord record, const MoreTags& more);

// The working steps, for tests and the fuzzer.

// The attributes of an ASF file, or nothing when the file does not start with an ASF header.
std::optional<WMATagRecord> readAsfAttributes(const std::filesystem::path& path);
// The old-style header parse, or nothing when the file does not start with its header.
std::optional<WMATagRecord> parseWmaHeader(const std::filesystem::path& path);
// The same on any source: file, descriptor or bytes in memory.
std::optional<WMATagRecord> readAsfAttributes(TagSource& file);
std::optional<WMATagRecord> readAsfAttributes(TagSource& file, MoreTags* more);
std::optional<WMATagRecord> parseWmaHeader(TagSource& file);
// Writes the file of source with the record's attributes to out; false, with
// nothing written, when its header cannot be rewritten.
bool writeWmaTag(TagSource& source, TagSink& out, const WMATagRecord& record,
                 const MoreTags* more = nullptr);

}  // namespace varnel
