/*
 * Tests inspectWav on hand-built WAV files. le, chunk, fmt and riff compose the bytes, and inspect
 * writes them to a temporary file and turns the outcome into one string. The tests compare that
 * string with the expected end of the sound data or with the refusal text.
 */
#include "media/decode/WavHeader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "TestSupport.h"
#include "base/Error.h"
#include "base/RegularFile.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// Little-endian encoding of the low `bytes` bytes of v: le(0x1234, 2) gives byte 0x34 then 0x12.
std::string le(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) {
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return s;
}

struct Format {
    // The defaults describe 16-bit PCM stereo at 44100 Hz, whose block align is 2 channels times 2
    // bytes.
    int tag = 1, channels = 2, rate = 44100, blockAlign = 4, bits = 16;
};

std::string chunk(const std::string& id, const std::string& body) {
    // An odd body gets one zero pad byte that the size field does not count: chunk("LIST", "abc")
    // is 12 bytes with size 3.
    return id + le(static_cast<std::uint32_t>(body.size()), 4) + body +
           (body.size() % 2 ? std::string(1, '\0') : "");
}

std::string fmt(const Format& f) {
    // The byte rate is derived as rate times block align, so it always agrees with the other
    // fields; the whole chunk is 24 bytes.
    return chunk("fmt ", le(f.tag, 2) + le(f.channels, 2) + le(f.rate, 4) +
                             le(f.rate * f.blockAlign, 4) + le(f.blockAlign, 2) + le(f.bits, 2));
}

std::string riff(const std::string& chunks) {
    // The RIFF size counts the four bytes of WAVE plus all chunks.
    return "RIFF" + le(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// inspectWav on bytes: the end of the sound data, -1 for "not RIFF WAVE", or
// the refusal's text.
std::string inspect(const std::string& bytes) {
    TempDir dir;
    const fs::path file = dir / "x.wav";
    writeFile(file, bytes);
    FileDescriptor fd(openRegularFile(file));
    try {
        const auto layout =
            media::inspectWav(fd.get(), static_cast<std::int64_t>(bytes.size()), file);
        // An empty result means inspectWav did not see RIFF WAVE; otherwise dataEnd is the byte
        // offset where the sound data ends.
        return layout ? std::to_string(layout->dataEnd) : "-1";
    } catch (const MediaError& e) {
        const std::string text = e.what();
        // Keeps only the text after the file name and its colon, so the expected texts do not
        // depend on the temporary path.
        return text.substr(text.find("x.wav: ") + 7);
    }
}

}  // namespace

TEST(WavHeader, HeadersThatDescribeNoValidPcmAreRefusedWithTheReason) {
    // Worked ends: a 12-byte RIFF header, 24 bytes of fmt and this 408-byte data chunk give 444.
    // The 12-byte LIST chunk before fmt gives 456. A data chunk claiming 100000 bytes but holding
    // 4 ends at the file's end, 48.
    const std::string data = chunk("data", std::string(400, '\1'));
    const struct {
        const char* name;
        std::string bytes;
        std::string result;
    } cases[] = {
        {"16-bit stereo", riff(fmt({}) + data), "444"},
        {"a chunk before the format", riff(chunk("LIST", "abc") + fmt({}) + data), "456"},
        {"8-bit mono", riff(fmt({1, 1, 8000, 1, 8}) + data), "444"},
        {"float", riff(fmt({3, 2, 48000, 8, 32}) + data), "444"},
        {"compressed: its decoder judges", riff(fmt({2, 2, 44100, 2048, 4}) + data), "444"},
        {"sound data cut short", riff(fmt({}) + "data" + le(100000, 4) + "abcd"), "48"},
        {"7 bits", riff(fmt({1, 1, 8000, 1, 7}) + data),
         "the WAV header says 7 bits per sample, which is not valid PCM"},
        {"block align", riff(fmt({1, 2, 44100, 3, 16}) + data),
         "the WAV header says a block align of 3 bytes, but 2 channels of 16 bits take 4"},
        {"no channels", riff(fmt({1, 0, 44100, 4, 16}) + data), "the WAV header says 0 channels"},
        {"no rate", riff(fmt({1, 2, 0, 4, 16}) + data),
         "the WAV header says a sample rate of 0 Hz"},
        {"float of 24 bits", riff(fmt({3, 1, 8000, 3, 24}) + data),
         "the WAV header says 24 bits per sample, which is not valid floating-point audio"},
        {"data before format", riff(data + fmt({})),
         "the WAV header has no format chunk before its sound data"},
        {"short format chunk", riff(chunk("fmt ", "abcd") + data),
         "the WAV header has a format chunk of only 4 bytes"},
        {"no sound data", riff(fmt({})), "the WAV header leads to no sound data"},
        {"not RIFF", "OggS" + std::string(40, '\0'), "-1"},
        {"too short for a header", "RIFF", "-1"},
    };
    for (const auto& c : cases) {
        // One string carries both outcomes, so a refusal where an offset was expected shows up as
        // a text mismatch.
        EXPECT_EQ(inspect(c.bytes), c.result) << c.name;
    }
}

// A zero-size chunk must not stall the walk, and a size of 0xFFFFFFF0 must not wrap an offset back
// into the file; both end in the same refusal.
TEST(WavHeader, ChunkWalkEndsOnAnyChunkSizes) {
    // A chunk size of 0 and one that points past the end: the walk moves on or stops.
    EXPECT_EQ(inspect(riff(fmt({}) + "JUNK" + le(0, 4) + "JUNK" + le(0xFFFFFFF0u, 4))),
              "the WAV header leads to no sound data");
    // Ten thousand empty chunks and then more: bounded, refused.
    std::string many;
    for (int i = 0; i < 10001; ++i) {
        many += "JUNK" + le(0, 4);
    }
    // The data chunk here is valid but comes after 10001 empty chunks, so the refusal shows that
    // the walk stops before reaching it.
    EXPECT_EQ(inspect(riff(fmt({}) + many + chunk("data", "ab"))),
              "the WAV header leads to no sound data");
}
