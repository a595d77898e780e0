/*
 * Checks that the audio decoders refuse bad input with an Error whose message names the file.
 * Missing and unreadable files and directories fail to open; non-audio, truncated and damaged
 * ".dsp" files fail with fixed message forms. Randomly damaged files in several formats either
 * keep length() equal to what read() delivers or are refused naming the file. Reading a file
 * leaves its bytes and modification time unchanged. The helpers write each case with writeFile and
 * put it through the real openAudioDecoder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <random>

#include "AdpcmEncoders.h"
#include "ReadAll.h"
#include "TestSupport.h"
#include "base/Error.h"
#include "media/AudioDecoder.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// The message of the error opening (and reading) a file raises; empty when none.
std::string failureOf(const fs::path& file) {
    // The file is read to the end as well as opened, so errors raised while decoding are caught
    // too. Only varnel Errors are caught; anything else fails the test.
    try {
        auto decoder = media::openAudioDecoder(file);
        readAll(*decoder, 4096);
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

std::string mp3Tone(const TempDir& dir, double seconds = 2.0) {
    const fs::path file = dir / "tone.mp3";
    // The bytes are returned so that tests can cut or join them.
    ffmpegTone(file, seconds, {"-c:a", "libmp3lame", "-b:a", "128k"});
    return readFile(file);
}

// Overwrites four bytes in place, most significant first, at offset at; the string must already
// reach at + 4.
void putBe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
}

}  // namespace

TEST(DecoderErrors, MissingFileIsNamed) {
    TempDir dir;
    // Whatever the extension, a missing file gives the same FileError message; any other Error
    // propagates and fails the test.
    for (const std::string name : {"gone.mp3", "gone.ogg", "gone.vox", "gone.raw", "gone.dsp"}) {
        const fs::path file = dir / name;
        try {
            media::openAudioDecoder(file);
            ADD_FAILURE() << name << " opened";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open " + file.string() + ": No such file or directory");
        }
    }
}

TEST(DecoderErrors, UnreadableFileIsAFileError) {
    TempDir dir;
    for (const std::string name : {"locked.wav", "locked.vox"}) {
        const fs::path file = dir / name;
        writeToneWav(file, 8000, 1, 0.1);
        chownToUnprivileged(dir.path());
        // Closed to everyone; the check runs as a user to whom that applies.
        ::chmod(file.c_str(), 0);
        // The lambda's return is the outcome: 0 for the expected message, 2 for a FileError with
        // other words, and 1 when the file opens.
        const int result = runUnprivileged([&] {
            try {
                media::openAudioDecoder(file);
            } catch (const FileError& e) {
                return std::string(e.what()) ==
                               "Cannot open " + file.string() + ": Permission denied"
                           ? 0
                           : 2;
            }
            return 1;
        });
        EXPECT_EQ(result, 0) << name;
    }
}

TEST(DecoderErrors, WhatIsNoAudioIsRefusedNamingTheFile) {
    TempDir dir;
    const std::string mp3 = mp3Tone(dir);
    writeToneWav(dir / "tone.wav", 8000, 1, 0.2);
    std::string unknownCodec = readFile(dir / "tone.wav");
    unknownCodec[20] = 0x42;  // a format tag no decoder knows
    unknownCodec[21] = 0x42;
    // A video with its audio dropped (-an), which opens as a container but has no audio stream.
    const CommandResult video =
        run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
             "testsrc=duration=0.2:size=32x32", "-an", (dir / "silent.avi").string()});
    ASSERT_EQ(video.exitCode, 0) << video.err;
    // What FFmpeg says of a file no demuxer takes, after our own words.
    const std::string invalid = "Invalid data found when processing input";
    const struct {
        std::string name;
        std::string content;
        std::string ffmpegWords;  // empty: a file that opens as a container
    } files[] = {
        {"unknown-codec.wav", unknownCodec, ""},
        {"video-only.avi", readFile(dir / "silent.avi"), ""},
        {"text.mp3", "This is a shopping list, not a song.\nMilk\nBread\n", invalid},
        {"empty.mp3", "", invalid},
        {"cut-before-first-frame.mp3", mp3.substr(0, 150), invalid},
        {"noise.ogg", std::string(5000, '\x55'), "End of file"},
    };
    for (const auto& c : files) {
        const fs::path file = dir / c.name;
        writeFile(file, c.content);
        const std::string message = failureOf(file);
        // Files that open as containers need only begin with "Cannot open <path>: ". The rest must
        // give the exact "Cannot read" sentence, with FFmpeg's words in parentheses.
        if (c.ffmpegWords.empty()) {
            EXPECT_EQ(message.rfind("Cannot open " + file.string() + ": ", 0), 0)
                << c.name << ": " << message;
        } else {
            EXPECT_EQ(message, "Cannot read " + file.string() +
                                   ": not an audio or video file Varnel can read (" +
                                   c.ffmpegWords + ")");
        }
    }
    // A directory with an audio extension must still be refused; only the presence of its path in
    // the message is checked.
    fs::create_directory(dir / "folder.mp3");
    EXPECT_NE(failureOf(dir / "folder.mp3").find((dir / "folder.mp3").string()), std::string::npos);
    fs::create_directory(dir / "folder.raw");
    EXPECT_NE(failureOf(dir / "folder.raw").find((dir / "folder.raw").string()), std::string::npos);
}

TEST(DecoderErrors, BrokenDspHeaderIsRefusedNamingTheFile) {
    TempDir dir;
    const fs::path good = dir / "good.dsp";
    writeDsp(good, sineTone(32000, 440, 1400), 32000, 440);
    const std::string content = readFile(good);
    // The unbroken file must decode cleanly, or every broken copy below could fail for the wrong
    // reason.
    ASSERT_EQ(failureOf(good), "");

    // Each break changes one copy of the good file. Going by dspHeader's layout, 0x00 is the
    // sample count (1400 encoded), 0x04 the nibble count (1600), 0x08 the rate, 0x0F the low byte
    // of the format, 0x1C..0x3B the coefficients. Cutting to 60 bytes ends the file inside the
    // coefficients, and 9 bytes off the 896 take more than the last 8-byte frame.
    const std::vector<std::pair<std::string, std::function<void(std::string&)>>> breaks = {
        {"format", [](std::string& b) { b[0x0F] = 1; }},
        {"no rate", [](std::string& b) { putBe32(b, 0x08, 0); }},
        {"absurd rate", [](std::string& b) { putBe32(b, 0x08, 10'000'000); }},
        {"no coefficients",
         [](std::string& b) { std::fill(b.begin() + 0x1C, b.begin() + 0x3C, '\0'); }},
        {"more samples than the file", [](std::string& b) { putBe32(b, 0x00, 1500); }},
        {"nibbles short of the samples", [](std::string& b) { putBe32(b, 0x04, 100); }},
        {"header cut short", [](std::string& b) { b.resize(60); }},
        {"frames cut short", [](std::string& b) { b.resize(b.size() - 9); }},
    };
    for (const auto& [what, breakIt] : breaks) {
        std::string bytes = content;
        breakIt(bytes);
        const fs::path file = dir / "broken.dsp";
        writeFile(file, bytes);
        const std::string message = failureOf(file);
        EXPECT_EQ(message.rfind("Cannot open " + file.string() + ": ", 0), 0)
            << what << ": " << message;
    }
}

TEST(DecoderErrors, DamagedDspFrameIsReportedWhereItIs) {
    TempDir dir;
    const fs::path file = dir / "damaged.dsp";
    writeDsp(file, sineTone(32000, 440, 1400), 32000, 440);
    std::string bytes = readFile(file);
    // After the 96-byte header, frame 50 starts at byte 96 + 8·50, and its samples begin at 50·14
    // = 700, where the message must place the damage. 0x93 asks for pair 9 with exponent 3.
    bytes[96 + 8 * 50] = static_cast<char>(0x93);  // coefficient pair 9 of 8
    writeFile(file, bytes);
    EXPECT_EQ(failureOf(file), "Cannot decode " + file.string() + ": damaged frame at sample 700");
}

namespace {

// Opens and reads a damaged file. The decoder neither crashes nor hangs, and
// what length() says is what read() delivers, whether it is asked first or
// after the end; or, unless the file must open, it refuses the file, naming it.
enum class Refusal { Allowed, NotAllowed };
// Two decoders cover both orders. The first is asked length() before reading in blocks of 1000,
// and the second reads in blocks of 4097 before being asked. A thrown Error passes only with
// Refusal::Allowed, and its message must contain the path.
void expectLengthHolds(const fs::path& file, Refusal refusal = Refusal::Allowed) {
    try {
        auto first = media::openAudioDecoder(file);
        const std::int64_t length = first->length();
        // Frames are the number of samples read divided by the channels.
        EXPECT_EQ(static_cast<std::int64_t>(readAll(*first, 1000).size()) / first->channels(),
                  length);
        auto second = media::openAudioDecoder(file);
        const auto frames = static_cast<std::int64_t>(readAll(*second, 4097).size());
        EXPECT_EQ(second->length(), frames / second->channels());
    } catch (const Error& e) {
        EXPECT_EQ(refusal, Refusal::Allowed) << e.what();
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

// Deterministic damage of four kinds: bytes changed here and there, the file
// cut short, a run of bytes overwritten, junk put in.
std::string damage(std::string bytes, std::mt19937& random, int kind) {
    // Draws a position in [0, size), so the bytes must not be empty.
    auto at = [&] { return random() % bytes.size(); };
    switch (kind) {
        // Twenty bytes at random positions get random values; the same position may be hit twice.
        case 0:
            for (int i = 0; i < 20; ++i) {
                bytes[at()] = static_cast<char>(random());
            }
            break;
        case 1:
            // Cuts at a random length, which may be 0.
            bytes.resize(at());
            break;
        case 2:
            // Overwrites up to 500 bytes from a random position, stopping at the end.
            for (std::size_t i = at(), end = std::min(bytes.size(), i + 500); i < end; ++i) {
                bytes[i] = static_cast<char>(random());
            }
            break;
        default:
            // Inserts up to 2999 copies of one random byte.
            bytes.insert(at(), std::string(random() % 3000, static_cast<char>(random())));
    }
    return bytes;
}

}  // namespace

TEST(DecoderErrors, DamagedAudioKeepsItsLength) {
    TempDir dir;
    // Three seconds of tone. The cut at six tenths plus 7 bytes is meant to land inside a frame,
    // as the case's name says.
    const std::string mp3 = mp3Tone(dir, 3.0);
    const std::vector<std::pair<std::string, std::string>> named = {
        {"cut-mid-frame.mp3", mp3.substr(0, mp3.size() * 6 / 10 + 7)},
        {"junk-after.mp3", mp3 + std::string(300, 'j')},
        {"two-joined.mp3", mp3 + mp3},
    };
    for (const auto& [name, content] : named) {
        SCOPED_TRACE(name);
        writeFile(dir / name, content);
        // These files are damaged only at the end or doubled, so they must open and keep their
        // length.
        expectLengthHolds(dir / name, Refusal::NotAllowed);
    }
}

TEST(DecoderErrors, RandomDamageNeverBreaksTheDecoder) {
    TempDir dir;
    ffmpegTone(dir / "tone.mp3", 1.0, {"-c:a", "libmp3lame"});
    ffmpegTone(dir / "tone.flac", 1.0, {"-c:a", "flac"});
    ffmpegTone(dir / "tone.ogg", 1.0, {"-c:a", "libvorbis"});
    ffmpegTone(dir / "tone.wma", 1.0, {"-c:a", "wmav2"});
    ffmpegTone(dir / "tone.aac", 1.0, {"-c:a", "aac", "-f", "adts"});
    writeToneWav(dir / "tone.wav", 22050, 2, 1.0);
    writeDsp(dir / "tone.dsp", sineTone(32000, 440, 14000), 32000, 440);
    // The fixed seed makes the same damage every run, so a failure can be repeated.
    std::mt19937 random(42);
    for (const std::string name :
         {"tone.mp3", "tone.flac", "tone.ogg", "tone.wma", "tone.aac", "tone.wav", "tone.dsp"}) {
        const std::string bytes = readFile(dir / name);
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(name + " damaged " + std::to_string(round));
            const fs::path file = dir / ("damaged-" + name);
            // round % 4 cycles through the kinds, giving each file ten rounds of each kind.
            writeFile(file, damage(bytes, random, round % 4));
            expectLengthHolds(file);
        }
    }
}

TEST(DecoderErrors, ReadingLeavesTheFileAsItWas) {
    TempDir dir;
    mp3Tone(dir);
    writeDsp(dir / "tone.dsp", sineTone(32000, 440, 1400), 32000, 440);
    for (const std::string name : {"tone.mp3", "tone.dsp"}) {
        const fs::path file = dir / name;
        const std::string before = readFile(file);
        const auto modified = fs::last_write_time(file);
        auto decoder = media::openAudioDecoder(file);
        decoder->length();
        readAll(*decoder, 1000);
        // The decoder is destroyed before the comparison, so anything done on close is included in
        // the check.
        decoder.reset();
        EXPECT_EQ(readFile(file), before) << name;
        EXPECT_EQ(fs::last_write_time(file), modified) << name;
    }
}
