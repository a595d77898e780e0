/*
 * Builds Ogg Vorbis test files with oggenc and takes them apart by hand. splitPages cuts the bytes
 * into OggPage records and checks each page's CRC with oggCrc. headerPageCount and audioPages then
 * read the serial numbers, segment tables and page flags to find where the three Vorbis header
 * packets end and which pages carry the first stream's audio. withoutEndOfStream and
 * withoutNumbering produce altered pages for comparisons. The ffprobe and mutagen helpers report
 * what those tools read, and writeRawComments swaps the comment block through VorbisCommentEditor.
 */
#include "OggTestFiles.h"

#include <vorbis/codec.h>

#include <ostream>
#include <sstream>
#include <stdexcept>

#include "tags/vorbis/VorbisCommentEditor.h"

namespace fs = std::filesystem;

namespace varnel {

void PrintTo(const OGGTag& tag, std::ostream* out) {
    // The names must follow the order of kOggFields, since each is printed with the member at the
    // same index. A 100-byte value shows its first 40 bytes and then "(100 bytes)".
    const char* names[] = {"Album", "Title", "Artist", "Comment", "Genre", "Date", "TrackNumber"};
    for (std::size_t i = 0; i < kOggFields.size(); ++i) {
        const std::string& text = tag.*kOggFields[i];
        *out << names[i] << "=\"" << text.substr(0, 40)
             << (text.size() > 40 ? "...\" (" + std::to_string(text.size()) + " bytes)" : "\"")
             << " ";
    }
}

}  // namespace varnel

namespace varnel::test {
namespace {

// The CRC of an Ogg page: polynomial 0x04C11DB7, no reflection, computed with
// the CRC field zeroed.
std::uint32_t oggCrc(std::string page) {
    // The page is taken by value so the CRC bytes 22 to 25 can be zeroed before summing; a sum
    // taken with the stored CRC left in would not match it.
    page.replace(22, 4, 4, '\0');
    std::uint32_t crc = 0;
    for (const char c : page) {
        // Each byte enters at the top of the register, and each of the eight shifts folds in the
        // polynomial when the high bit drops out. The start value is 0 and nothing is XORed at the
        // end.
        crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// How many packets end on the page, from its segment table.
int packetsEnding(const OggPage& page) {
    const auto segments = static_cast<unsigned char>(page.bytes[26]);
    int count = 0;
    for (std::size_t i = 0; i < segments; ++i) {
        // A lacing value under 255 ends a packet, while 255 means it goes on. Values 255, 255, 10
        // end one packet, and a final 255 carries the packet onto the next page.
        count += static_cast<unsigned char>(page.bytes[27 + i]) < 255 ? 1 : 0;
    }
    return count;
}

}  // namespace

fs::path oggencFile(const TempDir& dir, const std::string& name, double seconds,
                    const std::vector<std::string>& extra) {
    const fs::path wav = dir / (name + ".wav");
    writeToneWav(wav, 44100, 2, seconds);
    const fs::path ogg = dir / name;
    std::vector<std::string> argv = {"oggenc", "-Q", "-o", ogg.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(wav.string());
    const CommandResult r = run(argv);
    if (r.exitCode != 0) {
        throw std::runtime_error("oggenc failed: " + r.err);
    }
    fs::remove(wav);
    return ogg;
}

std::vector<OggPage> splitPages(const std::string& bytes) {
    std::vector<OggPage> pages;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Both the capture pattern and 27 header bytes must be present before the segment count at
        // byte 26 is read.
        if (bytes.compare(pos, 4, "OggS") != 0 || pos + 27 > bytes.size()) {
            throw std::runtime_error("no Ogg page at offset " + std::to_string(pos));
        }
        const auto segments = static_cast<unsigned char>(bytes[pos + 26]);
        std::size_t bodySize = 0;
        // The body size is the sum of the lacing values. For example, two segments of 255 and 30
        // give a 29-byte header and a 285-byte body.
        for (std::size_t i = 0; i < segments; ++i) {
            bodySize += static_cast<unsigned char>(bytes[pos + 27 + i]);
        }
        const std::size_t headerSize = 27 + segments;
        OggPage page;
        page.offset = pos;
        page.bytes = bytes.substr(pos, headerSize + bodySize);
        page.body = page.bytes.substr(headerSize);
        page.flags = static_cast<unsigned char>(bytes[pos + 5]);
        // Serial, sequence and CRC are little-endian 32-bit values at header offsets 14, 18 and
        // 22.
        page.serial = le32(bytes, pos + 14);
        page.sequence = le32(bytes, pos + 18);
        page.crcValid = oggCrc(page.bytes) == le32(bytes, pos + 22);
        pages.push_back(page);
        pos += page.bytes.size();
    }
    return pages;
}

std::size_t headerPageCount(const std::vector<OggPage>& pages) {
    int packets = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].serial == pages[0].serial) {
            packets += packetsEnding(pages[i]);
            // The Vorbis identification, comment and setup headers are three packets, so the third
            // packet end on the first stream closes the headers. The count returned indexes all
            // pages, pages of other streams included.
            if (packets >= 3) {
                return i + 1;
            }
        }
    }
    throw std::runtime_error("the Vorbis headers never end");
}

std::vector<OggPage> audioPages(const std::vector<OggPage>& pages) {
    std::vector<OggPage> audio;
    for (std::size_t i = headerPageCount(pages); i < pages.size(); ++i) {
        // Flag 2 opens a new stream, so a chained link or a page of another serial stops the scan.
        // The page flagged 4 is the last one taken.
        if (pages[i].serial != pages[0].serial || (pages[i].flags & 2)) {
            break;  // the first link ends
        }
        audio.push_back(pages[i]);
        if (pages[i].flags & 4) {
            break;
        }
    }
    return audio;
}

std::string withoutEndOfStream(const std::string& bytes) {
    const OggPage last = splitPages(bytes).back();
    std::string page = last.bytes;
    // Bit 4 of header byte 5 is the end-of-stream flag.
    page[5] = static_cast<char>(page[5] & ~4);
    const std::uint32_t crc = oggCrc(page);
    // The CRC is recomputed and stored little-endian, so the altered page still checks as
    // crcValid.
    for (std::size_t i = 0; i < 4; ++i) {
        page[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    return bytes.substr(0, last.offset) + page;
}

std::string withoutNumbering(const OggPage& page) {
    std::string bytes = page.bytes;
    // Bytes 18 to 25 hold the sequence number and then the CRC; both are zeroed, so pages that
    // differ only in numbering compare equal.
    bytes.replace(18, 8, 8, '\0');
    return bytes;
}

std::map<std::string, std::string> ffprobeStreamTags(const fs::path& file) {
    const CommandResult r =
        run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream_tags",
             "-of", "default=noprint_wrappers=1", file.string()});
    std::map<std::string, std::string> tags;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        // Only lines that begin with TAG: and hold an '=' become entries; all other output is
        // skipped.
        if (line.rfind("TAG:", 0) == 0 && eq != std::string::npos) {
            std::string key = line.substr(4, eq - 4);
            for (char& c : key) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            tags[key] = line.substr(eq + 1);
        }
    }
    return tags;
}

std::vector<std::string> mutagenComments(const fs::path& file) {
    // The vendor and the comments are joined with NUL bytes because a comment value may itself
    // hold newlines.
    const std::string script = R"(
import sys
from mutagen.oggvorbis import OggVorbis
f = OggVorbis(sys.argv[1])
out = [f.tags.vendor] + [k.lower() + "=" + v for k, v in f.tags]
sys.stdout.buffer.write("\0".join(out).encode("utf-8"))
)";
    const CommandResult r = run({"/usr/bin/python3", "-c", script, file.string()});
    if (r.exitCode != 0) {
        throw std::runtime_error("mutagen cannot read " + file.string() + ": " + r.err);
    }
    std::vector<std::string> comments;
    std::size_t start = 0;
    for (std::size_t end; (end = r.out.find('\0', start)) != std::string::npos; start = end + 1) {
        comments.push_back(r.out.substr(start, end - start));
    }
    // The text after the last NUL is added too, so the result always holds at least the vendor.
    comments.push_back(r.out.substr(start));
    return comments;
}

void writeRawComments(const fs::path& file, const std::vector<std::string>& comments) {
    const std::string input = readFile(file);
    std::size_t offset = 0;
    VorbisCommentEditor editor;
    // The read callback works like fread: it copies at most size × count bytes from what is left
    // of input and returns the number of whole items copied, which is 0 once the input is used up.
    const int opened = editor.open([&](void* buffer, std::size_t size, std::size_t count) {
        const std::size_t n = std::min(size * count, input.size() - offset);
        input.copy(static_cast<char*>(buffer), n, offset);
        offset += n;
        return n / size;
    });
    if (opened != 0) {
        throw std::runtime_error("cannot open " + file.string() + ": " + editor.lastError());
    }
    vorbis_comment& block = editor.comments();
    // Clearing and reinitialising the block drops every existing comment. Each new comment is
    // passed as a C string, so any bytes after an embedded NUL are not added.
    vorbis_comment_clear(&block);
    vorbis_comment_init(&block);
    for (const std::string& comment : comments) {
        vorbis_comment_add(&block, comment.c_str());
    }
    std::string output;
    // The write callback gathers the whole new file in memory and reports every item as written;
    // the file is replaced only after the editor reports success.
    const int written = editor.write([&](const void* buffer, std::size_t size, std::size_t count) {
        output.append(static_cast<const char*>(buffer), size * count);
        return count;
    });
    if (written != 0) {
        throw std::runtime_error("cannot write " + file.string() + ": " + editor.lastError());
    }
    writeFile(file, output);
}

}  // namespace varnel::test
