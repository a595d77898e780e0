/*
 * Encodes the job list's rows into the bytes of a saved file and decodes them back, refusing any
 * bytes the writer could not have made. JobListWriter writes each text as a four-byte
 * little-endian length followed by its bytes, numbers as little-endian words, and flags as one
 * byte. takeBody fills in the row count in the header, and finish then appends the checksum
 * through sealJobList. decodeJobList checks the header, size and checksum first, then walks the
 * body with Reader, whose every step throws FileError when bytes run short or a value is out of
 * range. readRow must read fields in exactly the order JobListWriter::add writes them.
 */
#include "joblist/JobListFile.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/Error.h"
#include "base/RegularFile.h"
#include "joblist/JobTexts.h"

namespace varnel {
namespace {

// The first bytes of every list file; decodeJobList compares them before reading anything else.
constexpr std::string_view kMagic = "VARNELJL";

// The fewest bytes a row takes: 18 texts of length 0, the duration, the
// picture flag and two empty counts.
constexpr std::size_t kMinRowBytes = 18 * 4 + 4 + 1 + 4 + 4;

// Builds the checksum's lookup table at compile time: entry n is byte value n after eight
// shift-and-xor steps, so jobListChecksum needs one lookup per byte instead of eight steps.
constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

// Least significant byte first; Reader::u32 rebuilds the value in the same order, so bytes 01 00
// 00 00 read back as 1.
void putU32(std::string& out, std::uint32_t value) {
    const char bytes[4] = {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
                           static_cast<char>((value >> 16) & 0xff),
                           static_cast<char>((value >> 24) & 0xff)};
    out.append(bytes, 4);
}

// The low word goes first and then the high one, which makes all eight bytes little-endian; a
// negative value survives the round trip through the unsigned cast.
void putI64(std::string& out, std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    putU32(out, static_cast<std::uint32_t>(bits & 0xffffffffu));
    putU32(out, static_cast<std::uint32_t>(bits >> 32));
}

// The bytes of a list file, read front to back; every step checks that the
// bytes it takes are there.
class Reader {
public:
    // The path is held by reference and used only in messages, so it must outlive the Reader.
    Reader(std::string_view bytes, const std::filesystem::path& file)
        : bytes_(bytes), file_(file) {}

    std::size_t left() const { return bytes_.size() - at_; }

    [[noreturn]] void refuse(const std::string& cause) const {
        throw FileError(describe("Cannot read the saved job list", file_, cause));
    }

    // Every read goes through here, so no step can run past the end; a short file is refused with
    // its total size.
    std::string_view take(std::size_t size) {
        if (size > left()) {
            refuse("cut short at byte " + std::to_string(bytes_.size()));
        }
        const std::string_view part = bytes_.substr(at_, size);
        at_ += size;
        return part;
    }

    std::uint32_t u32() {
        const std::string_view b = take(4);
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
        }
        return value;
    }

    std::int64_t i64() {
        const std::string_view b = take(8);
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
        }
        return static_cast<std::int64_t>(value);
    }

    // Anything other than 0 or 1 is refused, so a flag byte cannot silently stand for true.
    bool flag(const char* what) {
        const std::uint32_t value = static_cast<unsigned char>(take(1)[0]);
        if (value > 1) {
            refuse(std::string(what) + " is " + std::to_string(value) + ", not 0 or 1");
        }
        return value == 1;
    }

    // The length is checked against kMaxSavedText before take, so a huge length is refused by the
    // limit rather than as cut short; at_ - 4 is the offset of the length word itself.
    std::string text() {
        const std::uint32_t size = u32();
        if (size > kMaxSavedText) {
            refuse("a text of " + std::to_string(size) + " bytes at byte " +
                   std::to_string(at_ - 4) + " (at most " + std::to_string(kMaxSavedText) + ")");
        }
        return std::string(take(size));
    }

    // A count of items of at least minBytes each, checked against the bytes left.
    std::uint32_t count(std::size_t minBytes, const char* what) {
        // Dividing the bytes left instead of multiplying n keeps the check from overflowing; with
        // 20 bytes left and 8 bytes per item, 3 or more is refused. This bound is what makes
        // rows.reserve(count) in decodeJobList safe.
        const std::uint32_t n = u32();
        if (n > left() / minBytes) {
            refuse(std::string(what) + " " + std::to_string(n) + " at byte " +
                   std::to_string(at_ - 4) + " needs more bytes than the file has");
        }
        return n;
    }

private:
    std::string_view bytes_;
    const std::filesystem::path& file_;
    std::size_t at_ = 0;
};

// Reads one row in the exact order JobListWriter::add writes it; index is zero-based and shown
// one-based in messages.
SavedRow readRow(Reader& in, std::uint32_t index) {
    SavedRow saved;
    JobRow& row = saved.row;
    for (std::string* field :
         {&row.caption, &row.path, &row.time, &row.size, &row.status, &row.addedFrom}) {
        *field = in.text();
    }
    // The writer leaves out rows without a path, so an empty one means the bytes did not come from
    // it.
    if (row.path.empty()) {
        in.refuse("row " + std::to_string(index + 1) + " has no path");
    }
    AudioFileinfo& info = saved.info;
    for (std::string* field :
         {&info.Title, &info.Artist, &info.Year, &info.Album, &info.Comment, &info.Genre}) {
        *field = in.text();
    }
    // Written as the unsigned form of the signed duration; the cast back restores negative values.
    info.Duration = static_cast<std::int32_t>(in.u32());
    for (std::string* field : {&info.Track, &info.TrackTotal, &info.Disc, &info.DiscTotal,
                               &info.AlbumArtist, &info.Composer}) {
        *field = in.text();
    }
    if (in.flag("a picture flag")) {
        CoverPicture picture;
        picture.Mime = in.text();
        picture.Description = in.text();
        picture.Size = in.i64();
        picture.From = in.text();
        picture.FileIsPicture = in.flag("a picture's kind");
        // The same test the writer uses to decide whether to write a picture, so only pictures it
        // could have written are accepted.
        if (picture.Size < 0 || picture.From.empty()) {
            in.refuse("row " + std::to_string(index + 1) + " has a picture without a file");
        }
        info.Picture = std::move(picture);
    }
    // Each field takes at least a name length and a value count, 8 bytes.
    const std::uint32_t fields = in.count(8, "a count of fields");
    for (std::uint32_t i = 0; i < fields; ++i) {
        std::string name = in.text();
        // A second entry with a name already read would merge into the first one's list through
        // operator[], so it is refused instead.
        if (info.Several.count(name) != 0) {
            in.refuse("row " + std::to_string(index + 1) + " holds a field twice");
        }
        // Each value takes at least its four-byte length.
        const std::uint32_t values = in.count(4, "a count of values");
        std::vector<std::string>& list = info.Several[name];
        for (std::uint32_t v = 0; v < values; ++v) {
            list.push_back(in.text());
        }
    }
    // Each text takes at least two lengths, 8 bytes.
    const std::uint32_t texts = in.count(8, "a count of texts");
    for (std::uint32_t i = 0; i < texts; ++i) {
        // The name is read in a statement of its own so it comes before the value; the order in
        // which function arguments are evaluated is unspecified.
        std::string name = in.text();
        info.UserTexts.emplace_back(std::move(name), in.text());
    }
    // Only a kill during a run could leave this, and never through our writer.
    if (row.status == kStatusConverting) {
        row.status = kStatusUnconvert;
    }
    return saved;
}

}  // namespace

// Starts from all ones and inverts the result at the end; each byte picks a table entry by the low
// byte of the running value.
std::uint32_t jobListChecksum(std::string_view bytes) {
    std::uint32_t c = 0xffffffffu;
    for (const char byte : bytes) {
        c = kCrcTable[(c ^ static_cast<unsigned char>(byte)) & 0xff] ^ (c >> 8);
    }
    return c ^ 0xffffffffu;
}

// The reserve is capped, so a stale or huge hint cannot reserve past the file limit.
JobListWriter::JobListWriter(std::size_t expectedBytes) {
    bytes_.reserve(std::min<std::size_t>(expectedBytes, kMaxJobListBytes));
    bytes_.append(kMagic);
    putU32(bytes_, kJobListFormat);
    putU32(bytes_, 0);  // the row count, set by takeBody()
}

void JobListWriter::add(const JobRow& row, const AudioFileinfo& info,
                        const std::filesystem::path& file) {
    // Rows without a path are neither written nor counted in rows_.
    if (row.path.empty()) {
        return;
    }
    const auto text = [&](const std::string& value) {
        if (value.size() > kMaxSavedText) {
            throw FileError(describe("Cannot save the job list", file,
                                     "a text of " + row.path + " is longer than 1 MiB"));
        }
        putU32(bytes_, static_cast<std::uint32_t>(value.size()));
        bytes_.append(value);
    };
    // Kept as a named string so the conditional below can bind to one of two existing strings
    // without copying the status.
    static const std::string unconvert = kStatusUnconvert;
    const std::string& status = row.status == kStatusConverting ? unconvert : row.status;
    // The order here is the format; readRow must read the same fields in the same order.
    for (const std::string* field :
         {&row.caption, &row.path, &row.time, &row.size, &status, &row.addedFrom, &info.Title,
          &info.Artist, &info.Year, &info.Album, &info.Comment, &info.Genre}) {
        text(*field);
    }
    putU32(bytes_, static_cast<std::uint32_t>(info.Duration));
    for (const std::string* field : {&info.Track, &info.TrackTotal, &info.Disc, &info.DiscTotal,
                                     &info.AlbumArtist, &info.Composer}) {
        text(*field);
    }
    // A picture without a file to read it from again cannot be kept.
    const bool picture = info.Picture && !info.Picture->From.empty() && info.Picture->Size >= 0;
    bytes_ += picture ? '\1' : '\0';
    if (picture) {
        text(info.Picture->Mime);
        text(info.Picture->Description);
        putI64(bytes_, info.Picture->Size);
        text(info.Picture->From);
        bytes_ += info.Picture->FileIsPicture ? '\1' : '\0';
    }
    // Each name is followed by its value count and then the values, which is how readRow's count
    // checks size them.
    putU32(bytes_, static_cast<std::uint32_t>(info.Several.size()));
    for (const auto& [name, values] : info.Several) {
        text(name);
        putU32(bytes_, static_cast<std::uint32_t>(values.size()));
        for (const std::string& value : values) {
            text(value);
        }
    }
    putU32(bytes_, static_cast<std::uint32_t>(info.UserTexts.size()));
    for (const auto& [name, value] : info.UserTexts) {
        text(name);
        text(value);
    }
    ++rows_;
}

// bytes_ is cleared after the move because a moved-from string is only valid, not known to be
// empty.
std::string JobListWriter::takeBody(const std::filesystem::path& file) {
    std::string out = std::move(bytes_);
    bytes_.clear();
    // The row count lives right after the magic and the four-byte format, little-endian,
    // overwriting the zero the constructor left there.
    for (int i = 0; i < 4; ++i) {
        out[kMagic.size() + 4 + static_cast<std::size_t>(i)] =
            static_cast<char>((rows_ >> (8 * i)) & 0xff);
    }
    // The + 4 counts the checksum that sealJobList will append, so the finished file stays within
    // kMaxJobListBytes.
    if (out.size() + 4 > kMaxJobListBytes) {
        throw FileError(describe("Cannot save the job list", file,
                                 "it would be larger than " + byteSizeText(kMaxJobListBytes)));
    }
    return out;
}

std::string JobListWriter::finish(const std::filesystem::path& file) {
    std::string out = takeBody(file);
    sealJobList(out);
    return out;
}

void sealJobList(std::string& body) {
    putU32(body, jobListChecksum(body));
}

// expectedBytes only sizes the first allocation; it never limits what is written.
std::string encodeJobList(const JobList& jobs, const std::filesystem::path& file,
                          std::size_t expectedBytes) {
    JobListWriter writer(expectedBytes);
    for (int i = 0; i < jobs.count(); ++i) {
        writer.add(jobs.row(i), jobs.info(i), file);
    }
    return writer.finish(file);
}

std::string encodeJobList(const std::vector<SavedRow>& rows, const std::filesystem::path& file) {
    JobListWriter writer;
    for (const SavedRow& saved : rows) {
        writer.add(saved.row, saved.info, file);
    }
    return writer.finish(file);
}

std::vector<SavedRow> decodeJobList(std::string_view bytes, const std::filesystem::path& file) {
    Reader in(bytes, file);
    if (bytes.empty()) {
        in.refuse("the file is empty");
    }
    // Only as many bytes as the file has are compared, so a short file with a wrong start is
    // reported as not a list rather than as cut short.
    const std::size_t shown = std::min(bytes.size(), kMagic.size());
    if (bytes.substr(0, shown) != kMagic.substr(0, shown)) {
        in.refuse("not a job list saved by Varnel");
    }
    // The smallest file is the magic plus the format, the row count and the checksum, four bytes
    // each: 8 + 12 = 20 bytes.
    if (bytes.size() < kMagic.size() + 12) {
        in.refuse("cut short at byte " + std::to_string(bytes.size()));
    }
    if (bytes.size() > kMaxJobListBytes) {
        in.refuse("larger than " + byteSizeText(kMaxJobListBytes));
    }
    in.take(kMagic.size());
    const std::uint32_t version = in.u32();
    // The version is checked before the checksum, so a file of another format is named as such
    // rather than as damaged.
    if (version != kJobListFormat) {
        in.refuse("format " + std::to_string(version) + ", this version reads format " +
                  std::to_string(kJobListFormat));
    }
    // The checksum covers every byte before the last four, which hold it.
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader tail(bytes.substr(bytes.size() - 4), file);
    if (tail.u32() != jobListChecksum(body)) {
        in.refuse("damaged or cut short (its checksum does not match)");
    }
    // A second reader over the body alone, so the checksum bytes can never be read as row data; it
    // skips the magic and format already checked.
    Reader rowsIn(body, file);
    rowsIn.take(kMagic.size() + 4);
    const std::uint32_t count = rowsIn.count(kMinRowBytes, "a row count");
    std::vector<SavedRow> rows;
    rows.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        rows.push_back(readRow(rowsIn, i));
    }
    // Trailing bytes within the checksummed body still mean the file is not exactly what the
    // writer makes.
    if (rowsIn.left() != 0) {
        rowsIn.refuse(std::to_string(rowsIn.left()) + " bytes after the last row");
    }
    return rows;
}

}  // namespace varnel
