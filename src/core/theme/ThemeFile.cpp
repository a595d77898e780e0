/*
 * Reads and writes the binary theme file. A 24-byte header points at a chain of 77-byte records,
 * and each record names an entry, gives its kind, the offset and size of its data, and the offset
 * of the next record. inspectThemeFile follows the chain from the header and collects entries into
 * ThemeData, noting every piece of damage it skips or stops at. parseThemeFile and readThemeFile
 * keep just the data. renderThemeFile checks the data with dataProblem, then a Writer lays each
 * record directly followed by its data and ends with a record whose next offset is 0. Entry names
 * compare case-insensitively, so names differing only in ASCII case are one entry.
 */
#include "theme/ThemeFile.h"

#include <unordered_set>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/RegularFile.h"

namespace varnel::theme {

namespace {

// Eleven characters plus the terminating zero fill the 12 signature bytes. The header continues
// with the header size at byte 12, the version at 16 and the first record's offset at 20.
constexpr char signature[12] = "VarnelTheme";
constexpr std::uint32_t version = 1;

// Only A to Z change; every other byte, non-ASCII ones included, stays as it is.
unsigned char lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The caller must make sure bytes at, at+1, at+2 and at+3 exist. For example, the bytes 18 00 00
// 00 read as 24.
std::uint32_t readLe32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// Lowest byte first, the order readLe32 reads back.
void appendLe32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

std::string describeOffset(std::uint64_t offset) {
    return "offset " + std::to_string(offset);
}

}  // namespace

// Bytes are compared after lowerAscii, and on an equal prefix the shorter name sorts first. So
// "abc" sorts before "ABCD", and "Abc" and "aBC" are equivalent, which makes the maps keep just
// one of them.
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = lowerAscii(static_cast<unsigned char>(a[i]));
        const unsigned char cb = lowerAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca < cb;
        }
    }
    return a.size() < b.size();
}

ParseReport inspectThemeFile(std::string_view bytes) {
    ParseReport report;
    // Too short even for the header fields read next, so nothing more is looked at.
    if (bytes.size() < headerSize) {
        report.problems.push_back("shorter than a theme file header (" +
                                  std::to_string(bytes.size()) + " bytes)");
        return report;
    }
    // The size field at byte 12 must be exactly 24. Only then is headerValid set and the chain
    // followed.
    const std::uint32_t declaredHeader = readLe32(bytes, 12);
    if (declaredHeader != headerSize) {
        report.problems.push_back("header size " + std::to_string(declaredHeader) +
                                  " is not valid (a theme file header is 24 bytes)");
        return report;
    }
    report.headerValid = true;

    // Entries may share data, but the copies together never outgrow the file,
    // so a small hostile file cannot ask for gigabytes.
    std::uint64_t copyBudget = bytes.size();
    // Offsets of records already read; a chain that loops back stops at the repeat.
    std::unordered_set<std::uint32_t> visited;
    // The first record's offset comes from byte 20 of the header.
    std::uint32_t offset = readLe32(bytes, 20);
    ThemeData& data = report.data;

    while (true) {
        // Computed in 64 bits so a huge offset cannot wrap around. An offset of 4294967290 plus 77
        // stays over the size instead of becoming a small number.
        if (std::uint64_t{offset} + recordSize > bytes.size()) {
            report.problems.push_back("record at " + describeOffset(offset) +
                                      " lies outside the file; the chain ends there");
            break;
        }
        if (!visited.insert(offset).second) {
            report.problems.push_back("record at " + describeOffset(offset) +
                                      " was already read; the chain ends there");
            break;
        }
        const std::string_view record = bytes.substr(offset, recordSize);
        // A record is the name in bytes 0 to 63, the kind at 64, the data offset at 65, the data
        // size at 69 and the next offset at 73.
        const std::uint32_t next = readLe32(record, 73);
        if (next == 0) {
            break;  // the terminating record; its own data is never read
        }
        // The name ends at the first zero byte within the 64-byte field. With no zero byte, find
        // gives npos and min keeps all 64 bytes.
        const std::size_t nameEnd = record.substr(0, maxNameLength).find('\0');
        const std::string name(record.substr(0, std::min(nameEnd, maxNameLength)));
        const auto kind = static_cast<unsigned char>(record[64]);
        const std::uint32_t dataOffset = readLe32(record, 65);
        const std::uint32_t dataSize = readLe32(record, 69);
        const std::string where =
            "entry \"" + printableName(name) + "\" at " + describeOffset(offset);

        // The data bounds are checked before any other test, so even an entry that would be
        // skipped ends the chain when its data lies outside the file.
        if (std::uint64_t{dataOffset} + dataSize > bytes.size()) {
            report.problems.push_back(where +
                                      ": its data lies outside the file; the chain ends there");
            break;
        }
        // The chain moves on before the skips below, so `continue` still reaches the next record.
        offset = next;

        if (name.empty()) {
            report.problems.push_back(where + ": an entry without a name is skipped");
            continue;
        }
        const std::string_view value = bytes.substr(dataOffset, dataSize);
        switch (kind) {
            case static_cast<unsigned char>(EntryKind::Image):
            case static_cast<unsigned char>(EntryKind::Text): {
                // Only images and texts draw on the budget; integers and booleans hold a fixed 4
                // or 1 byte.
                if (dataSize > copyBudget) {
                    report.problems.push_back(
                        where + ": skipped, its entries share more data than the file holds");
                    continue;
                }
                bool added = false;
                if (kind == static_cast<unsigned char>(EntryKind::Image)) {
                    added =
                        data.images
                            .emplace(name, std::vector<std::uint8_t>(value.begin(), value.end()))
                            .second;
                } else {
                    added = data.texts.emplace(name, std::string(value)).second;
                }
                // The budget is spent only for an entry kept; a skipped duplicate costs nothing.
                if (added) {
                    copyBudget -= dataSize;
                } else {
                    report.problems.push_back(where + ": a second entry of that name is skipped");
                }
                break;
            }
            case static_cast<unsigned char>(EntryKind::Integer):
                // An integer must be exactly 4 bytes and reads as signed, so FF FF FF FF gives -1.
                if (dataSize != 4) {
                    report.problems.push_back(where + ": an integer of " +
                                              std::to_string(dataSize) +
                                              " bytes is not valid and is skipped");
                } else if (!data.integers
                                .emplace(name, static_cast<std::int32_t>(readLe32(value, 0)))
                                .second) {
                    report.problems.push_back(where + ": a second entry of that name is skipped");
                }
                break;
            case static_cast<unsigned char>(EntryKind::Boolean):
                if (dataSize != 1) {
                    report.problems.push_back(where + ": a boolean of " + std::to_string(dataSize) +
                                              " bytes is not valid and is skipped");
                } else if (!data.booleans.emplace(name, value[0] != 0).second) {
                    report.problems.push_back(where + ": a second entry of that name is skipped");
                }
                break;
            default:
                report.problems.push_back(where + ": kind " + std::to_string(kind) +
                                          " is unknown and skipped");
                break;
        }
    }
    return report;
}

// The same walk as inspectThemeFile, with the problem list dropped.
ThemeData parseThemeFile(std::string_view bytes) {
    return inspectThemeFile(bytes).data;
}

std::string readThemeFileBytes(const std::filesystem::path& file) {
    // readRegularFile bounds the read at maxThemeFileSize.
    return readRegularFile(file, maxThemeFileSize, "a theme file");
}

ThemeData readThemeFile(const std::filesystem::path& file) {
    return parseThemeFile(readThemeFileBytes(file));
}

std::string printableName(std::string_view name) {
    // Hex digits are lower case, so the byte 1B shows as \x1b.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(ch);
        } else {
            out += "\\x";
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0xF]);
        }
    }
    return out;
}

// The checks run in this order, and only the first problem found is returned.
std::string entryNameProblem(std::string_view name) {
    if (name.empty()) {
        return "an entry needs a name";
    }
    if (name.size() > maxNameLength) {
        return "the name \"" + printableName(name) + "\" is longer than " +
               std::to_string(maxNameLength) + " bytes";
    }
    if (name.find('\0') != std::string_view::npos) {
        return "the name \"" + printableName(name) + "\" holds a zero byte";
    }
    return {};
}

namespace {

// Why `data` cannot be written as a theme file, or an empty string.
std::string dataProblem(const ThemeData& data) {
    // Starts with the header and the terminating record, and each entry adds a record plus its
    // payload. One 1000-byte image gives 24 + 77 + 77 + 1000 = 1178 bytes. Keeping within
    // maxThemeFileSize also keeps the Writer's 32-bit offsets from wrapping.
    std::uint64_t total = headerSize + recordSize;
    const auto check = [&total](std::string_view name, std::size_t payload) {
        total += recordSize + payload;
        return entryNameProblem(name);
    };
    for (const auto& [name, image] : data.images) {
        // A bad name is returned before the total is compared, even when the theme is also too
        // large.
        if (std::string problem = check(name, image.size()); !problem.empty()) {
            return problem;
        }
    }
    for (const auto& entry : data.integers) {
        if (std::string problem = check(entry.first, 4); !problem.empty()) {
            return problem;
        }
    }
    for (const auto& entry : data.booleans) {
        if (std::string problem = check(entry.first, 1); !problem.empty()) {
            return problem;
        }
    }
    for (const auto& [name, text] : data.texts) {
        if (std::string problem = check(name, text.size()); !problem.empty()) {
            return problem;
        }
    }
    if (total > maxThemeFileSize) {
        return "the theme would take " + std::to_string(total) +
               " bytes, more than a theme file may hold (" +
               std::to_string(maxThemeFileSize / (1024 * 1024)) + " MiB)";
    }
    return {};
}

// Builds a theme file in memory, appending only. add may be called any number of times before one
// final finish.
class Writer {
public:
    Writer() {
        out_.append(signature, sizeof signature);
        appendLe32(out_, headerSize);
        appendLe32(out_, version);
        // The first record follows the header, so its offset equals headerSize.
        appendLe32(out_, headerSize);  // the first record follows the header
    }

    // Each record is followed by its data; the next record comes after that.
    void add(std::string_view name, EntryKind kind, std::string_view payload) {
        // The data follows its record directly, and the next record follows the data. A first
        // entry with 10 bytes has its record at 24, its data at 101 and the next record at 111.
        const auto dataOffset = static_cast<std::uint32_t>(out_.size() + recordSize);
        const auto dataSize = static_cast<std::uint32_t>(payload.size());
        appendRecord(name, kind, dataOffset, dataSize, dataOffset + dataSize);
        out_ += payload;
    }

    std::string finish() {
        // The terminating record: empty name, kind 0, no data and next 0, which ends the reader's
        // chain.
        appendRecord({}, EntryKind::Image, 0, 0, 0);
        // Moves the buffer out, so the Writer is not used again.
        return std::move(out_);
    }

private:
    void appendRecord(std::string_view name, EntryKind kind, std::uint32_t dataOffset,
                      std::uint32_t dataSize, std::uint32_t next) {
        // The name is padded with zero bytes to 64. dataProblem has made sure it is at most 64
        // bytes and holds no zero byte, so the reader recovers it exactly.
        std::string field(maxNameLength, '\0');
        field.replace(0, name.size(), name);
        out_ += field;
        out_.push_back(static_cast<char>(kind));
        appendLe32(out_, dataOffset);
        appendLe32(out_, dataSize);
        appendLe32(out_, next);
    }

    std::string out_;
};

}  // namespace

std::string renderThemeFile(const ThemeData& data) {
    if (const std::string problem = dataProblem(data); !problem.empty()) {
        throw Error("Cannot write the theme: " + problem);
    }
    Writer writer;
    // Entries go out as images, integers, booleans, then texts, each in the maps' case-insensitive
    // name order.
    for (const auto& [name, image] : data.images) {
        writer.add(name, EntryKind::Image,
                   std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
    }
    for (const auto& [name, value] : data.integers) {
        std::string payload;
        // Stored as the integer's two's-complement bits, so -1 becomes FF FF FF FF.
        appendLe32(payload, static_cast<std::uint32_t>(value));
        writer.add(name, EntryKind::Integer, payload);
    }
    for (const auto& [name, value] : data.booleans) {
        writer.add(name, EntryKind::Boolean,
                   value ? std::string_view("\1", 1) : std::string_view("\0", 1));
    }
    for (const auto& [name, text] : data.texts) {
        writer.add(name, EntryKind::Text, text);
    }
    return writer.finish();
}

void writeThemeFile(const std::filesystem::path& file, const ThemeData& data) {
    // Checked here too, so a problem raises FileError naming the file before renderThemeFile would
    // raise a plain Error.
    if (const std::string problem = dataProblem(data); !problem.empty()) {
        throw FileError(file, problem);
    }
    const std::string bytes = renderThemeFile(data);
    writeFileAtomically(file, bytes.data(), bytes.size());
}

}  // namespace varnel::theme
