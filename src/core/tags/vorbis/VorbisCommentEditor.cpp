/*
 * Edits the comment header of an Ogg file's first Vorbis stream while copying everything else byte
 * for byte. open pulls the input through the caller's read function into one ogg_sync_state and
 * parses the three header packets; it keeps every byte up to and including the identification page
 * in State::leading. write emits leading, then new pages for the rebuilt comment packet and the
 * kept setup packet, then continues reading from the same sync state where open stopped. Errors
 * thrown as EditorError inside State become -1 plus lastError(); write refuses to run unless open
 * succeeded.
 */
#include "tags/vorbis/VorbisCommentEditor.h"

#include <ogg/ogg.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace varnel {
namespace {

// Both the sync buffer request and each read call use this size.
constexpr std::size_t kReadChunk = 64 * 1024;
// Where no page starts within this much input, the input is not an Ogg stream.
constexpr std::size_t kMaxBytesBeforeFirstPage = 1 << 20;

class EditorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// open and write catch std::exception, so the cause text becomes lastError().
[[noreturn]] void fail(const char* cause) {
    throw EditorError(cause);
}

// Owns an ogg_stream_state and clears it on every exit path, including a throw from fail.
class OggStream {
public:
    explicit OggStream(int serial) { ogg_stream_init(&state_, serial); }
    ~OggStream() { ogg_stream_clear(&state_); }
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    ogg_stream_state* operator->() { return &state_; }
    ogg_stream_state* get() { return &state_; }
    // Whether data of a packet that has not been taken out yet is waiting.
    bool holdsMore() const { return state_.lacing_returned < state_.lacing_fill; }

private:
    ogg_stream_state state_{};
};

// A Vorbis header packet is one type byte (1 identification, 3 comment, 5 setup) followed by
// "vorbis", so 7 bytes is the minimum.
bool isVorbisHeader(const unsigned char* data, long size, unsigned char type) {
    return size >= 7 && data[0] == type && std::memcmp(data + 1, "vorbis", 6) == 0;
}

bool startsVorbisStream(const ogg_page& page) {
    return ogg_page_bos(&page) && isVorbisHeader(page.body, page.body_len, 1);
}

// p[3] is widened before the 24-bit shift so the top byte cannot land in int's sign bit.
std::uint32_t readLe32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void appendLe32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::string_view bytesOf(const unsigned char* data, long size) {
    return {reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)};
}

void appendPage(std::string& out, const ogg_page& page) {
    out += bytesOf(page.header, page.header_len);
    out += bytesOf(page.body, page.body_len);
}

// The comment header as the Vorbis format lays it out, with the stream's own vendor text.
std::string packComments(const std::string& vendor, const vorbis_comment& block) {
    // Example: vendor "abc" and one comment "A=b" give 7 + 4 + 3 + 4 + 4 + 3 + 1 = 26 bytes.
    std::string out = "\x03vorbis";
    appendLe32(out, static_cast<std::uint32_t>(vendor.size()));
    out += vendor;
    appendLe32(out, static_cast<std::uint32_t>(block.comments));
    for (int i = 0; i < block.comments; ++i) {
        appendLe32(out, static_cast<std::uint32_t>(block.comment_lengths[i]));
        out.append(block.user_comments[i], static_cast<std::size_t>(block.comment_lengths[i]));
    }
    out.push_back('\x01');  // framing bit
    return out;
}

// Header bytes 18 to 21 hold the page sequence number, little-endian; the CRC covers them, so it
// is recomputed afterwards.
void renumber(ogg_page& page, long pageNumber) {
    const auto number = static_cast<std::uint32_t>(pageNumber);
    for (int i = 0; i < 4; ++i) {
        page.header[18 + i] = static_cast<unsigned char>((number >> (8 * i)) & 0xFF);
    }
    ogg_page_checksum_set(&page);
}

}  // namespace

struct VorbisCommentEditor::State {
    ReadFunction read;
    ogg_sync_state sync{};
    bool endOfInput = false;
    std::string error;
    bool opened = false;

    vorbis_info info{};
    vorbis_comment comment{};
    // The output up to the new header pages: every byte before the Vorbis stream's
    // first page, that page, and what lies between the following header pages.
    std::string leading;
    int serial = 0;
    long firstPageNumber = 0;
    long headerPages = 0;  // the pages after the first that held the other two headers
    bool headersEndStream = false;
    // Set when the last header page still holds an untaken packet; write then refuses.
    bool audioOnHeaderPage = false;
    std::string vendor;
    std::string setup;

    State() {
        ogg_sync_init(&sync);
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~State() {
        ogg_sync_clear(&sync);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }

    enum class Item { Page, Junk, End };
    // The next page of the input, or bytes that belong to no page.
    Item next(ogg_page& page, std::string_view& junk);
    void readHeaders();
    void readFirstPage(ogg_page& page, OggStream& stream);
    void takeHeader(int index, ogg_packet& packet);
    void writeAll(const WriteFunction& write);
};

// start is taken before ogg_sync_pageseek advances sync.returned, so a negative result of -n names
// the n bytes from start that were skipped.
VorbisCommentEditor::State::Item VorbisCommentEditor::State::next(ogg_page& page,
                                                                  std::string_view& junk) {
    for (;;) {
        const char* start =
            sync.data ? reinterpret_cast<const char*>(sync.data) + sync.returned : nullptr;
        // Positive means a whole page, negative means skipped bytes, zero means more input is
        // needed.
        const long n = ogg_sync_pageseek(&sync, &page);
        if (n > 0) {
            return Item::Page;
        }
        if (n < 0) {
            junk = std::string_view(start, static_cast<std::size_t>(-n));
            return Item::Junk;
        }
        if (endOfInput) {
            const long rest = sync.fill - sync.returned;
            if (rest <= 0) {
                return Item::End;
            }
            // A page header whose page the input ends inside of starts no page.
            // Pass over its first byte and look on, as the sync layer does with
            // a page whose checksum fails: a real page may still follow.
            const void* next = rest > 1 ? std::memchr(start + 1, 'O', rest - 1) : nullptr;
            // Example: with 10 bytes left and the next 'O' at start + 4, 4 bytes become junk and
            // the search resumes at that 'O'.
            const long skipped = next ? static_cast<const char*>(next) - start : rest;
            sync.returned += static_cast<int>(skipped);
            // Clearing these stops the sync layer from resuming the half-read header it had
            // started on.
            sync.headerbytes = 0;
            sync.bodybytes = 0;
            junk = std::string_view(start, static_cast<std::size_t>(skipped));
            return Item::Junk;
        }
        char* buffer = ogg_sync_buffer(&sync, kReadChunk);
        if (buffer == nullptr) {
            fail("out of memory");
        }
        // The min guards against a reader that reports more than it was given; 0 marks the end,
        // and the loop then drains what is buffered.
        const std::size_t got = std::min(read(buffer, 1, kReadChunk), kReadChunk);
        if (got == 0) {
            endOfInput = true;
        } else {
            ogg_sync_wrote(&sync, static_cast<long>(got));
        }
    }
}

// Pages of other streams that start before the Vorbis stream go into leading unchanged. Only junk
// before the first page counts toward the 1 MiB limit.
void VorbisCommentEditor::State::readFirstPage(ogg_page& page, OggStream& stream) {
    std::string_view junk;
    bool sawPage = false;
    for (;;) {
        const Item item = next(page, junk);
        if (item == Item::End) {
            fail(sawPage ? "no Vorbis stream" : "not an Ogg stream");
        }
        if (item == Item::Junk) {
            leading += junk;
            if (!sawPage && leading.size() > kMaxBytesBeforeFirstPage) {
                fail("not an Ogg stream");
            }
            continue;
        }
        sawPage = true;
        // Every stream of a link starts before any of them carries data.
        if (!ogg_page_bos(&page)) {
            fail("no Vorbis stream");
        }
        if (startsVorbisStream(page)) {
            break;
        }
        appendPage(leading, page);
    }
    serial = ogg_page_serialno(&page);
    firstPageNumber = ogg_page_pageno(&page);
    // The stream was built with serial 0; pagein rejects pages of any other serial.
    ogg_stream_reset_serialno(stream.get(), serial);
    ogg_packet packet;
    if (ogg_stream_pagein(stream.get(), &page) != 0 ||
        ogg_stream_packetout(stream.get(), &packet) != 1 ||
        vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
        fail("the Vorbis identification header is damaged");
    }
    // The identification page is copied unchanged, so any other packet on it would otherwise be
    // duplicated or lost.
    if (stream.holdsMore()) {
        fail("the Vorbis identification header does not have its page to itself");
    }
    appendPage(leading, page);
}

// index 1 is the comment packet and index 2 the setup packet. The vendor length sits at offset 7
// and the text at 11; with a 20-byte packet the length may be at most 9.
void VorbisCommentEditor::State::takeHeader(int index, ogg_packet& packet) {
    if (index == 1) {
        if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
            fail("the Vorbis comment header is damaged");
        }
        if (packet.bytes < 11 ||
            readLe32(packet.packet + 7) > static_cast<std::uint64_t>(packet.bytes) - 11) {
            fail("the Vorbis comment header is damaged");
        }
        vendor.assign(reinterpret_cast<const char*>(packet.packet) + 11,
                      readLe32(packet.packet + 7));
    } else {
        if (!isVorbisHeader(packet.packet, packet.bytes, 5)) {
            fail("the Vorbis setup header is damaged");
        }
        setup.assign(bytesOf(packet.packet, packet.bytes));
    }
}

// Pages of other serials met between header pages are kept in leading, in input order. headerPages
// counts this stream's pages after the first, and headersEndStream takes the eos flag of the last
// of them.
void VorbisCommentEditor::State::readHeaders() {
    ogg_page page;
    OggStream stream(0);
    readFirstPage(page, stream);
    int headers = 1;
    std::string_view junk;
    while (headers < 3) {
        const Item item = next(page, junk);
        if (item == Item::End) {
            fail("the file ends inside the Vorbis headers");
        }
        if (item == Item::Junk) {
            leading += junk;
            continue;
        }
        if (ogg_page_serialno(&page) != serial) {
            appendPage(leading, page);
            continue;
        }
        if (ogg_stream_pagein(stream.get(), &page) != 0) {
            fail("the Vorbis headers are damaged");
        }
        ++headerPages;
        headersEndStream = ogg_page_eos(&page) != 0;
        ogg_packet packet;
        // Stops at three packets, so any audio packet left on the last header page stays queued
        // for the holdsMore check.
        while (headers < 3) {
            const int result = ogg_stream_packetout(stream.get(), &packet);
            if (result == 0) {
                break;
            }
            if (result < 0) {
                // A negative result means a gap in the page sequence.
                fail("a page of the Vorbis headers is missing");
            }
            takeHeader(headers++, packet);
        }
    }
    audioOnHeaderPage = stream.holdsMore();
}

void VorbisCommentEditor::State::writeAll(const WriteFunction& write) {
    const auto put = [&write](std::string_view bytes) {
        if (!bytes.empty() && write(bytes.data(), 1, bytes.size()) != bytes.size()) {
            fail("the output cannot be written");
        }
    };
    const auto putPage = [&put](const ogg_page& page) {
        put(bytesOf(page.header, page.header_len));
        put(bytesOf(page.body, page.body_len));
    };
    if (audioOnHeaderPage) {
        // Rebuilding that page would mean repacking audio.
        fail("the first audio packet shares a page with the Vorbis headers");
    }
    put(leading);

    OggStream stream(serial);
    // b_o_s set to 1 keeps the flushed pages from being flagged as stream starts, and pageno
    // continues after the copied identification page.
    stream->b_o_s = 1;  // the first page is already out
    stream->pageno = firstPageNumber + 1;
    std::string packed = packComments(vendor, comment);
    ogg_packet packet{};
    packet.packet = reinterpret_cast<unsigned char*>(packed.data());
    packet.bytes = static_cast<long>(packed.size());
    packet.packetno = 1;
    ogg_stream_packetin(stream.get(), &packet);
    packet.packet = reinterpret_cast<unsigned char*>(setup.data());
    packet.bytes = static_cast<long>(setup.size());
    packet.packetno = 2;
    // If the old header pages ended the stream, the new last page ends it too.
    packet.e_o_s = headersEndStream ? 1 : 0;
    ogg_stream_packetin(stream.get(), &packet);
    ogg_page page;
    long newPages = 0;
    // The flush forces both queued packets out as pages; newPages counts them.
    while (ogg_stream_flush(stream.get(), &page) != 0) {
        putPage(page);
        ++newPages;
    }

    // The rest of the stream follows the new header pages in page order.
    const long shift = newPages - headerPages;
    // While this is true, pages with the Vorbis serial belong to the edited stream and are
    // renumbered.
    bool inFirstLink = !headersEndStream;
    std::string_view junk;
    for (Item item; (item = next(page, junk)) != Item::End;) {
        if (item == Item::Junk) {
            put(junk);
            continue;
        }
        if (inFirstLink && ogg_page_serialno(&page) == serial) {
            if (ogg_page_bos(&page)) {
                inFirstLink = false;  // a chained stream that took the same serial number
            } else {
                if (shift != 0) {
                    renumber(page, ogg_page_pageno(&page) + shift);
                }
                // After an eos page, later pages with this serial belong to a chained stream and
                // pass unchanged.
                inFirstLink = !ogg_page_eos(&page);
            }
        }
        putPage(page);
    }
}

VorbisCommentEditor::VorbisCommentEditor() : state_(std::make_unique<State>()) {}

VorbisCommentEditor::~VorbisCommentEditor() = default;

// After a failure opened stays false, so write() answers -1 without reading.
int VorbisCommentEditor::open(ReadFunction read) {
    state_->read = std::move(read);
    try {
        state_->readHeaders();
    } catch (const std::exception& e) {
        state_->error = e.what();
        return -1;
    }
    state_->opened = true;
    return 0;
}

// The reference points into State and stays valid as long as the editor does.
vorbis_comment& VorbisCommentEditor::comments() {
    return state_->comment;
}

int VorbisCommentEditor::write(const WriteFunction& write) {
    if (!state_->opened) {
        state_->error = "no Vorbis stream is open";
        return -1;
    }
    try {
        state_->writeAll(write);
    } catch (const std::exception& e) {
        state_->error = e.what();
        return -1;
    }
    return 0;
}

const std::string& VorbisCommentEditor::lastError() const {
    return state_->error;
}

}  // namespace varnel
