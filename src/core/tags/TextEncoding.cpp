/*
 * Converts tag texts between UTF-8 and Latin-1 or UTF-16, and repairs or shortens UTF-8. Reading
 * UTF-8 always goes through nextCodePoint, which turns each malformed sequence into U+FFFD and
 * moves on by one byte. Writing UTF-8 goes through appendUtf8, and every caller passes it a valid
 * code point.
 */
#include "tags/TextEncoding.h"

#include <cstdint>

namespace varnel::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at pos and advances pos; malformed input yields U+FFFD
// and skips one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // The last continuation byte must exist: a lead at pos needs index pos + extra inside the
    // text.
    if (pos + static_cast<std::size_t>(extra) >= s.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(pos + static_cast<std::size_t>(i));
        // A non-continuation byte ends the sequence early. Only the lead is skipped, so that byte
        // is decoded next: C3 followed by "(" gives U+FFFD, then "(".
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 gives 0, below its minimum 0x800), values past U+10FFFF and
    // surrogates.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// Picks the length by range; the code point must be at most U+10FFFF.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void appendUnit(std::string& out, std::uint16_t unit, bool bigEndian) {
    const char hi = static_cast<char>(unit >> 8);
    const char lo = static_cast<char>(unit & 0xFF);
    if (bigEndian) {
        out.push_back(hi);
        out.push_back(lo);
    } else {
        out.push_back(lo);
        out.push_back(hi);
    }
}

}  // namespace

// Each Latin-1 byte is its own code point, so bytes 0x80 to 0xFF take two UTF-8 bytes; the reserve
// is a lower bound.
std::string latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (const char c : latin1) {
        appendUtf8(out, static_cast<unsigned char>(c));
    }
    return out;
}

bool fitsLatin1(std::string_view utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) {
        // A malformed sequence decodes to U+FFFD, above 0xFF, so invalid UTF-8 never fits.
        if (nextCodePoint(utf8, pos) > 0xFF) {
            return false;
        }
    }
    return true;
}

std::string utf8ToLatin1(std::string_view utf8) {
    std::string out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, pos);
        // Malformed sequences also become '?', since U+FFFD is above 0xFF.
        out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
    }
    return out;
}

std::string utf8ToUtf16(std::string_view utf8, bool bigEndian) {
    std::string out;
    out.reserve(utf8.size() * 2);
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, pos);
        // U+10000 and above become a surrogate pair. U+1F600 gives v = 0xF600, a high unit of
        // 0xD83D and a low unit of 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            appendUnit(out, static_cast<std::uint16_t>(0xD800 | (v >> 10)), bigEndian);
            appendUnit(out, static_cast<std::uint16_t>(0xDC00 | (v & 0x3FF)), bigEndian);
        } else {
            appendUnit(out, static_cast<std::uint16_t>(cp), bigEndian);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::size_t pos = 0;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        // A byte order mark overrides the bigEndian argument.
        if (b0 == 0xFF && b1 == 0xFE) {
            bigEndian = false;
            pos = 2;
        } else if (b0 == 0xFE && b1 == 0xFF) {
            bigEndian = true;
            pos = 2;
        }
    }
    const auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    out.reserve(bytes.size());
    while (pos + 1 < bytes.size()) {
        const std::uint16_t unit = unitAt(pos);
        pos += 2;
        // A high surrogate needs a low one right after it. Otherwise only U+FFFD is written, and
        // the next unit is decoded on its own turn. D83D DE00 rebuilds 0x10000 + 0xF600 = U+1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (pos + 1 < bytes.size()) {
                const std::uint16_t low = unitAt(pos);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    pos += 2;
                    appendUtf8(out, 0x10000 + ((char32_t(unit - 0xD800) << 10) | (low - 0xDC00)));
                    continue;
                }
            }
            appendUtf8(out, kReplacement);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string truncateUtf8(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) {
        return std::string(utf8);
    }
    // Here maxBytes < utf8.size(), so utf8[end] is in range, and the character starting at end is
    // dropped whole. "é" (C3 A9) with maxBytes 1 backs up to 0 and gives "".
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(utf8.substr(0, end));
}

// Valid UTF-8 comes back byte for byte, since nextCodePoint accepts only shortest forms. Each bad
// byte becomes the three bytes of U+FFFD.
std::string sanitizeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        appendUtf8(out, nextCodePoint(bytes, pos));
    }
    return out;
}

}  // namespace varnel::text
