#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Byte-level facts of ID3v2 shared by the reader and the writer.
namespace varnel::id3 {

constexpr std::size_t kHeaderSize = 10;

// Text encoding bytes.
constexpr unsigned char kLatin1 = 0;
constexpr unsigned char kUtf16 = 1;  // with a byte order mark
constexpr unsigned char kUtf16BigEndian = 2;
constexpr unsigned char kUtf8 = 3;

inline unsigned char byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

inline std::uint32_t bigEndian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        value = (value << 8) | byteAt(bytes, i);
    }
    return value;
}

// Seven bits a byte, most significant group first.
inline std::uint32_t syncsafe(std::string_view bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        value = (value << 7) | (byteAt(bytes, i) & 0x7F);
    }
    return value;
}

struct TagHeader {
    int version = 0;  // the major version: 2, 3 or 4
    unsigned char flags = 0;
    std::uint32_t size = 0;  // the bytes after the header, padding included, footer not
    bool hasFooter() const { return version == 4 && (flags & 0x10); }
};

// The header of an ID3v2 tag at the start of the bytes, if they hold a valid one.
inline std::optional<TagHeader> parseTagHeader(std::string_view bytes) {
    if (bytes.size() < kHeaderSize || bytes.substr(0, 3) != "ID3" || byteAt(bytes, 3) == 0xFF ||
        byteAt(bytes, 4) == 0xFF) {
        return std::nullopt;
    }
    for (std::size_t i = 6; i < kHeaderSize; ++i) {
        if (byteAt(bytes, i) & 0x80) {
            return std::nullopt;
        }
    }
    return TagHeader{byteAt(bytes, 3), byteAt(bytes, 5), syncsafe(bytes.substr(6, 4))};
}

}  // namespace varnel::id3
