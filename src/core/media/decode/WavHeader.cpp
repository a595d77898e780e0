/*
 * Checks the header of a RIFF WAVE file through positioned reads on a descriptor, which leave its
 * file offset where it was. inspectWav reads the 12-byte RIFF header, then steps from chunk to
 * chunk. A "fmt " chunk is checked by checkFormat, and the first "data" chunk after it ends the
 * walk, with the end of the sound data clipped to the file size. Bad headers raise MediaError
 * through refuse; a file that is not RIFF WAVE yields nothing.
 */
#include "media/decode/WavHeader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/Error.h"

namespace varnel::media {
namespace {

constexpr int kMaxChunks = 10000;
constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

std::uint32_t le32(const unsigned char* p) {
    // p[3] is widened before the shift so that a set top bit is not shifted into the sign of an
    // int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Loops because pread may return fewer bytes than asked; it retries on EINTR and returns less than
// size only at the end of the file.
std::size_t readAt(int fd, unsigned char* buffer, std::size_t size, std::int64_t offset,
                   const std::filesystem::path& file) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, offset + done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw FileError(describe("Cannot read", file, errnoText(errno)));
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

[[noreturn]] void refuse(const std::filesystem::path& file, const std::string& cause) {
    throw MediaError(describe("Cannot open", file, "the WAV header " + cause));
}

void checkFormat(const unsigned char* fmt, std::size_t size, const std::filesystem::path& file) {
    if (size < 16) {
        refuse(file, "has a format chunk of only " + std::to_string(size) + " bytes");
    }
    const std::uint16_t tag = le16(fmt);
    const unsigned channels = le16(fmt + 2);
    const std::uint32_t rate = le32(fmt + 4);
    const unsigned blockAlign = le16(fmt + 12);
    const unsigned bits = le16(fmt + 14);
    if (channels == 0) {
        refuse(file, "says 0 channels");
    }
    if (rate == 0) {
        refuse(file, "says a sample rate of 0 Hz");
    }
    // Only PCM, float and extensible formats get their width and block align checked here.
    if (tag != kPcm && tag != kFloat && tag != kExtensible) {
        return;  // compressed: its decoder judges the rest
    }
    // The extensible tag accepts any whole-byte width up to 64 bits.
    const bool validBits = tag == kPcm     ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                           : tag == kFloat ? (bits == 32 || bits == 64)
                                           : (bits > 0 && bits % 8 == 0 && bits <= 64);
    if (!validBits) {
        refuse(file, "says " + std::to_string(bits) + " bits per sample, which is not valid " +
                         (tag == kFloat ? "floating-point audio" : "PCM"));
    }
    // Example: 2 channels of 16 bits take 4 bytes per frame, so a header saying 2 is refused.
    if (blockAlign != channels * bits / 8) {
        refuse(file, "says a block align of " + std::to_string(blockAlign) + " bytes, but " +
                         std::to_string(channels) + " channels of " + std::to_string(bits) +
                         " bits take " + std::to_string(channels * bits / 8));
    }
}

}  // namespace

std::optional<WavLayout> inspectWav(int fd, std::int64_t fileSize,
                                    const std::filesystem::path& file) {
    unsigned char header[12];
    if (readAt(fd, header, sizeof header, 0, file) < sizeof header ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    bool formatSeen = false;
    std::int64_t position = 12;
    // The chunk cap, and a position that grows by at least 8 each step, bound the walk even
    // through chunk sizes of garbage.
    for (int chunk = 0; chunk < kMaxChunks && position + 8 <= fileSize; ++chunk) {
        unsigned char chunkHeader[8];
        if (readAt(fd, chunkHeader, sizeof chunkHeader, position, file) < sizeof chunkHeader) {
            break;
        }
        const std::int64_t size = le32(chunkHeader + 4);
        const std::int64_t body = position + 8;
        if (std::memcmp(chunkHeader, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            // At most 40 bytes are read; a shorter chunk leaves the rest zero. checkFormat gets
            // the count actually read, so a chunk cut short by the end of the file fails its
            // 16-byte minimum.
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, 40));
            checkFormat(fmt, readAt(fd, fmt, wanted, body, file), file);
            formatSeen = true;
        } else if (std::memcmp(chunkHeader, "data", 4) == 0) {
            if (!formatSeen) {
                refuse(file, "has no format chunk before its sound data");
            }
            // A size running past the end of a truncated file is clipped to the file size.
            return WavLayout{std::min(body + size, fileSize)};
        }
        // Chunk bodies are padded to an even length: a 7-byte chunk at 12 moves the position to 12
        // + 8 + 7 + 1 = 28.
        position = body + size + (size & 1);
    }
    refuse(file, "leads to no sound data");
}

}  // namespace varnel::media
