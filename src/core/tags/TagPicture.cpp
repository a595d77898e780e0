/*
 * Provides shared helpers for pictures and small tag texts. It detects an image type from its
 * first bytes, checks it against the claimed MIME type, builds and parses FLAC picture blocks,
 * codes base64 and splits "number/total" texts. The FLAC parser reads either the whole picture or
 * only its start through one cursor-based routine. Each length is checked against the bytes left,
 * so a damaged block yields nothing rather than a read past its end.
 */
#include "tags/TagPicture.h"

#include <algorithm>
#include <array>

#include "tags/TagInfo.h"

namespace varnel {
namespace {

constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool startsWith(std::string_view bytes, std::string_view magic) {
    return bytes.substr(0, magic.size()) == magic;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Reads four bytes from at as one big-endian number; the caller must have checked that they exist.
std::uint32_t bigEndianAt(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

}  // namespace

// Returns the stored values only while they still join, with "; ", to exactly the current text.
// For {"A", "B"}, the text "A; B" gives the list and an edited "A; C" gives nullptr. A name with
// fewer than two values always gives nullptr.
const std::vector<std::string>* severalFor(const SeveralValues& several, const std::string& name,
                                           const std::string& text) {
    const auto found = several.find(name);
    if (found == several.end() || found->second.size() < 2) {
        return nullptr;
    }
    std::string joined;
    for (const std::string& value : found->second) {
        joined += (joined.empty() ? "" : "; ") + value;
    }
    return joined == text ? &found->second : nullptr;
}

// Looks only at leading signatures. WebP needs at least 12 bytes because its marker sits at offset
// 8.
std::string imageTypeOf(std::string_view bytes) {
    if (startsWith(bytes, "\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    if (startsWith(bytes, "\x89PNG")) {
        return "image/png";
    }
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) {
        return "image/gif";
    }
    if (startsWith(bytes, "BM")) {
        return "image/bmp";
    }
    if (startsWith(bytes, "RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") {
        return "image/webp";
    }
    return {};
}

// Trims, then lowers ASCII letters only, so " Image/JPG " becomes "image/jpeg".
std::string normalImageType(std::string_view mime) {
    std::string lower(trimmedTagText(mime));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (lower == "image/jpg") {
        return "image/jpeg";
    }
    if (lower == "image/x-ms-bmp") {
        return "image/bmp";
    }
    return lower;
}

std::optional<std::string> pictureProblem(std::string_view mime, std::int64_t size,
                                          std::string_view firstBytes) {
    // The size limit comes first, so an oversized picture is reported as such whatever its bytes.
    // Bytes of no known type always fail. An empty claimed type passes when the bytes are an
    // image: "" with JPEG bytes passes, "image/png" with JPEG bytes fails.
    if (size > kMaxPictureBytes) {
        return "its picture of " + std::to_string(size) + " bytes is larger than 16 MiB";
    }
    const std::string found = imageTypeOf(firstBytes);
    const std::string claimed = normalImageType(mime);
    if (found.empty() || (!claimed.empty() && claimed != found)) {
        return "its picture is not an image of the type it claims (" +
               (claimed.empty() ? std::string("none") : claimed) + ")";
    }
    return std::nullopt;
}

std::string renderFlacPicture(const TagPicture& picture) {
    std::string out;
    // Writes the front cover type whatever the picture was read as. Lengths and fields follow as
    // 32-bit big-endian numbers, in the order parseFlacPictureBlock reads them.
    appendBigEndian(out, kFrontCover);
    appendBigEndian(out, static_cast<std::uint32_t>(picture.mime.size()));
    out += picture.mime;
    appendBigEndian(out, static_cast<std::uint32_t>(picture.description.size()));
    out += picture.description;
    // Width, height, depth and palette size: unknown, as the bytes are not decoded.
    out.append(16, '\0');
    appendBigEndian(out, static_cast<std::uint32_t>(picture.bytes.size()));
    out += picture.bytes;
    return out;
}

namespace {

std::optional<std::pair<TagPicture, unsigned>> parseFlacPictureBlock(std::string_view block,
                                                                     bool startOnly) {
    // pos advances only after a check that enough bytes remain, so block.size() - pos never wraps.
    // The description is read only if the MIME text was. The 16 bytes of width, height, depth and
    // palette size are skipped unread.
    std::size_t pos = 0;
    const auto number = [&]() -> std::optional<std::uint32_t> {
        if (block.size() - pos < 4) {
            return std::nullopt;
        }
        const std::uint32_t value = bigEndianAt(block, pos);
        pos += 4;
        return value;
    };
    const auto text = [&]() -> std::optional<std::string> {
        const std::optional<std::uint32_t> size = number();
        if (!size || block.size() - pos < *size) {
            return std::nullopt;
        }
        std::string value(block.substr(pos, *size));
        pos += *size;
        return value;
    };
    const std::optional<std::uint32_t> type = number();
    std::optional<std::string> mime = text();
    std::optional<std::string> description = mime ? text() : std::nullopt;
    if (!type || !description || block.size() - pos < 16) {
        return std::nullopt;
    }
    pos += 16;
    // The declared data size becomes cutSize, and only min(size, kPictureStartBytes) data bytes
    // must be present. A declared 50000-byte picture needs and keeps 16 bytes; a 10-byte picture
    // needs and keeps all 10.
    if (startOnly) {
        const std::optional<std::uint32_t> size = number();
        const std::size_t kept = size ? std::min<std::size_t>(*size, kPictureStartBytes) : 0;
        if (!size || block.size() - pos < kept) {
            return std::nullopt;
        }
        TagPicture picture{std::move(*mime), std::move(*description),
                           std::string(block.substr(pos, kept)), std::int64_t{*size}};
        return std::pair{std::move(picture), unsigned{*type}};
    }
    // A whole read needs every declared data byte inside the block, and cutSize stays unset.
    std::optional<std::string> bytes = text();
    if (!bytes) {
        return std::nullopt;
    }
    return std::pair{TagPicture{std::move(*mime), std::move(*description), std::move(*bytes)},
                     unsigned{*type}};
}

}  // namespace

std::optional<std::pair<TagPicture, unsigned>> parseFlacPicture(std::string_view block) {
    return parseFlacPictureBlock(block, false);
}

std::optional<std::pair<TagPicture, unsigned>> parseFlacPictureStart(std::string_view blockStart) {
    return parseFlacPictureBlock(blockStart, true);
}

// Each three bytes become four characters, and a last group of one or two bytes is padded with
// "=": "ab" gives three characters and one "=".
std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size()) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        out.push_back(kBase64[(group >> 18) & 63]);
        out.push_back(kBase64[(group >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? kBase64[(group >> 6) & 63] : '=');
        out.push_back(i + 2 < bytes.size() ? kBase64[group & 63] : '=');
    }
    return out;
}

// Emits a byte whenever eight or more bits are pending. Only the low bits of group are used, so
// high bits shifting out do not matter, and leftover bits under eight are dropped. Any character
// outside the alphabet, including whitespace, rejects the text. So does any character after the
// first "=", or more than two "=".
std::optional<std::string> base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        const std::size_t value = kBase64.find(c);
        if (value == std::string_view::npos || padding > 0) {
            return std::nullopt;
        }
        group = (group << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((group >> bits) & 0xFF));
        }
    }
    if (padding > 2) {
        return std::nullopt;
    }
    return out;
}

std::pair<std::string, std::string> splitNumberAndTotal(std::string_view text) {
    // Splits at the first slash only, so "3/12/x" gives {"3", "12/x"}.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return {trimmedTagText(text), {}};
    }
    return {trimmedTagText(text.substr(0, slash)), trimmedTagText(text.substr(slash + 1))};
}

}  // namespace varnel
