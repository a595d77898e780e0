/*
 * Patches a finished RealMedia file in place. It walks the chunks from the file header to DATA and
 * remembers where PROP and MDPR keep their durations. Each packet's timestamp becomes its index
 * times the frame length in milliseconds, and the two durations then get the total. ChunkFile
 * opens the file for reading and writing, reads big-endian fields of up to four bytes, writes
 * 32-bit ones, and raises a MediaError naming the target for any access past the size measured at
 * opening or any stream failure. finish comes last so that a failed flush is reported.
 */
#include "media/video/RealMediaTiming.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "base/Error.h"

namespace fs = std::filesystem;

namespace varnel::media::video {
namespace {

// Offsets inside the RealMedia chunks, from the chunk's start.
constexpr std::uint32_t kPropDuration = 30;  // id, size, version, 4 rates and sizes, packets
constexpr std::uint32_t kMdprDuration =
    36;  // ..., stream number, 4 rates and sizes, start, preroll
// In DATA, the packet count is at 10 and the first packet at 18. Each packet header is 12 bytes,
// with a 2-byte length at 2 and a 4-byte timestamp at 6.
constexpr std::uint32_t kDataPacketCount = 10;
constexpr std::uint32_t kDataFirstPacket = 18;
constexpr std::uint32_t kPacketLength = 2;
constexpr std::uint32_t kPacketTimestamp = 6;
constexpr std::uint32_t kPacketHeaderSize = 12;

class ChunkFile {
public:
    ChunkFile(const fs::path& file, const fs::path& target)
        : stream_(file, std::ios::binary | std::ios::in | std::ios::out), target_(target) {
        if (!stream_) {
            fail("cannot reopen the file to complete its timing");
        }
        stream_.seekg(0, std::ios::end);
        // The size is measured once; check compares every access against it, so a file shorter
        // than its chunks claim fails with the truncated-header message.
        size_ = static_cast<std::uint64_t>(stream_.tellg());
    }

    std::uint64_t size() const { return size_; }

    std::uint32_t read(std::uint64_t pos, int bytes) {
        check(pos, bytes);
        unsigned char buffer[4] = {};
        stream_.seekg(static_cast<std::streamoff>(pos));
        stream_.read(reinterpret_cast<char*>(buffer), bytes);
        if (!stream_) {
            fail("cannot read back the file");
        }
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            // Fields are big-endian: the bytes 00 00 1F 40 give 8000.
            value = value << 8 | buffer[i];
        }
        return value;
    }

    void write32(std::uint64_t pos, std::uint32_t value) {
        check(pos, 4);
        // The value is stored most significant byte first, matching read.
        const char buffer[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                                static_cast<char>(value >> 8), static_cast<char>(value)};
        stream_.seekp(static_cast<std::streamoff>(pos));
        stream_.write(buffer, 4);
        if (!stream_) {
            fail("cannot write the timing");
        }
    }

    void finish() {
        stream_.flush();
        if (!stream_) {
            fail("cannot write the timing");
        }
    }

private:
    void check(std::uint64_t pos, int bytes) const {
        // For example, with a size of 100, four bytes at 98 would end at 102 and fail.
        if (pos + static_cast<std::uint64_t>(bytes) > size_) {
            fail("the muxer wrote a truncated header");
        }
    }
    [[noreturn]] void fail(const std::string& cause) const {
        throw MediaError(describe("Cannot write", target_, cause));
    }

    std::fstream stream_;
    fs::path target_;
    std::uint64_t size_ = 0;
};

}  // namespace

void restoreRealMediaTiming(const fs::path& file, const fs::path& target, int frameSamples,
                            int sampleRate, bool withDurations) {
    ChunkFile rm(file, target);
    // frames is a packet index. With 160 samples per frame at 8000 Hz, packet 50 starts at
    // 50*160*1000/8000 = 1000 ms; multiplying before dividing leaves a single truncation.
    const auto milliseconds = [&](std::uint64_t frames) {
        return static_cast<std::uint32_t>(frames * frameSamples * 1000 / sampleRate);
    };
    std::uint64_t propDurationAt = 0;
    std::uint64_t mdprDurationAt = 0;
    // The file header is a chunk too; the chunks follow one another up to DATA.
    std::uint64_t pos = rm.read(4, 4);
    while (pos + 8 <= rm.size()) {
        const std::uint32_t id = rm.read(pos, 4);
        const std::uint32_t size = rm.read(pos + 4, 4);
        if (id == 0x50524F50) {  // PROP
            propDurationAt = pos + kPropDuration;
        } else if (id == 0x4D445052) {  // MDPR
            mdprDurationAt = pos + kMdprDuration;
        } else if (id == 0x44415441) {  // DATA
            // A live stream's header counts no packets: its packets run to
            // the end marker, whose length is 0.
            const std::uint32_t counted = rm.read(pos + kDataPacketCount, 4);
            std::uint64_t packet = pos + kDataFirstPacket;
            std::uint32_t packets = 0;
            // counted == 0 is the live-stream case, which runs to the end marker; otherwise the
            // walk stops after the counted packets, and in both cases before a header that would
            // run past the end.
            while ((counted == 0 || packets < counted) && packet + kPacketHeaderSize <= rm.size()) {
                const std::uint32_t length = rm.read(packet + kPacketLength, 2);
                // A length below the header size cannot advance the walk, so it ends here; the end
                // marker of length 0 stops at this point.
                if (length < kPacketHeaderSize) {
                    break;
                }
                rm.write32(packet + kPacketTimestamp, milliseconds(packets));
                packet += length;
                ++packets;
            }
            // A zero position means that chunk was not seen before DATA, since the file header
            // occupies offset 0; the durations are then left alone.
            if (withDurations && propDurationAt != 0 && mdprDurationAt != 0) {
                rm.write32(propDurationAt, milliseconds(packets));
                rm.write32(mdprDurationAt, milliseconds(packets));
            }
            // Nothing after DATA is examined.
            break;
        }
        // A size below the 8-byte chunk header would not advance pos, so the walk stops.
        if (size < 8) {
            break;
        }
        pos += size;
    }
    rm.finish();
}

}  // namespace varnel::media::video
