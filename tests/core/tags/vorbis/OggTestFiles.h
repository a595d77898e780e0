#pragma once

// Test helpers for Ogg Vorbis files: making them with oggenc, cutting them into
// pages by hand, and asking ffprobe and mutagen what they hold.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "tags/vorbis/OggTag.h"

namespace varnel {

// Shows each field, long ones shortened, when a test fails.
void PrintTo(const OGGTag& tag, std::ostream* out);

}  // namespace varnel

namespace varnel::test {

struct OggPage {
    std::size_t offset = 0;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    unsigned char flags = 0;  // 1 continued, 2 first, 4 last
    std::string bytes;        // header and body
    std::string body;
    bool crcValid = false;
};

// An Ogg Vorbis file of a tone, from oggenc; extra arguments go before the input.
std::filesystem::path oggencFile(const TempDir& dir, const std::string& name, double seconds,
                                 const std::vector<std::string>& extra = {});

// Cuts a file into its pages; raises when bytes between pages are found.
std::vector<OggPage> splitPages(const std::string& bytes);

// The pages of the first stream after its header pages, as the header layout of
// the Vorbis format puts them: the first page holds only the identification header,
// the comment and setup headers end on a page of their own.
std::vector<OggPage> audioPages(const std::vector<OggPage>& pages);
std::size_t headerPageCount(const std::vector<OggPage>& pages);

// The stream as if it had been cut off: its last page loses the end-of-stream flag.
std::string withoutEndOfStream(const std::string& bytes);

// A page without its sequence number and CRC, for comparing renumbered pages.
std::string withoutNumbering(const OggPage& page);

// The stream tags ffprobe reports, keys lower-cased.
std::map<std::string, std::string> ffprobeStreamTags(const std::filesystem::path& file);

// The comments mutagen reads, "key=value" in stream order with keys lower-cased,
// and the vendor text first.
std::vector<std::string> mutagenComments(const std::filesystem::path& file);

// Replaces the comments with exactly these byte strings, through the comment editor.
void writeRawComments(const std::filesystem::path& file, const std::vector<std::string>& comments);

}  // namespace varnel::test
