/*
 * Runs the same length and duration tests over WAV, MP3, Ogg Vorbis, WMA, FLAC, raw PCM, VOX and
 * DSP files. Each case makes its own tone file with writeToneWav, FFmpeg, lame, oggenc or the test
 * ADPCM encoders, and states its rate, channels and playing time. Some cases also give an exact
 * frame count. length() must equal the frames read() delivers, whether it is asked before or after
 * reading and whatever the block size. Where no exact count is known, FFmpeg's own decode sets the
 * number. durationMs() must be near the playing time at first and, for the listed cases, exact
 * once the length is known.
 */
#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <functional>
#include <optional>

#include "AdpcmEncoders.h"
#include "ReadAll.h"
#include "TestSupport.h"
#include "media/AudioDecoder.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

struct SourceCase {
    std::string name;
    std::string extension;
    // Writes the file at the given path; it may use the folder for an intermediate WAV.
    std::function<void(const fs::path&, const TempDir&)> make;
    int sampleRate;
    int channels;
    double seconds;                     // the tone's playing time
    std::optional<std::int64_t> exact;  // frames when known from the making
};

// googletest calls this to print a parameter, so failures show the case's name rather than its
// bytes.
void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

// A fatal assertion returns only from this function, with the failure recorded.
void runTool(const std::vector<std::string>& argv) {
    const CommandResult result = run(argv);
    ASSERT_EQ(result.exitCode, 0) << argv[0] << ": " << result.err;
}

// Left at 440 Hz and right at 660 Hz, interleaved, each sample 16-bit little-endian. 12345 frames
// make 49380 bytes, and the 3 extra bytes fall short of a 4-byte frame, so the length stays 12345.
void writeRaw(const fs::path& file) {
    std::string bytes;
    const auto left = sineTone(44100, 440, 12345);
    const auto right = sineTone(44100, 660, 12345);
    for (std::size_t i = 0; i < left.size(); ++i) {
        for (const std::int16_t s : {left[i], right[i]}) {
            bytes.push_back(static_cast<char>(s & 0xFF));
            bytes.push_back(static_cast<char>((s >> 8) & 0xFF));
        }
    }
    writeFile(file, bytes + "xyz");  // a partial frame at the end
}

std::vector<SourceCase> cases() {
    auto wav = [](int rate, int channels, int bits) {
        return
            [=](const fs::path& f, const TempDir&) { writeToneWav(f, rate, channels, 1.37, bits); };
    };
    auto withFfmpeg = [](std::vector<std::string> args) {
        return [=](const fs::path& f, const TempDir&) { ffmpegTone(f, 2.3, args); };
    };
    auto lame = [](std::vector<std::string> args) {
        return [=](const fs::path& f, const TempDir& dir) {
            writeToneWav(dir / "lame-in.wav", 44100, 2, 2.3);
            std::vector<std::string> argv = {"lame", "--quiet"};
            argv.insert(argv.end(), args.begin(), args.end());
            argv.insert(argv.end(), {(dir / "lame-in.wav").string(), f.string()});
            runTool(argv);
        };
    };
    // The exact counts are rate × time: 22050 × 1.37 = 30208.5, given as 30209; 44100 × 1.37 =
    // 60417; 48000 × 1.37 = 65760; 44100 × 2.3 = 101430.
    return {
        {"Wav8", ".wav", wav(22050, 1, 8), 22050, 1, 1.37, 30209},
        {"Wav16", ".wav", wav(44100, 2, 16), 44100, 2, 1.37, 60417},
        {"Wav32", ".wav", wav(48000, 2, 32), 48000, 2, 1.37, 65760},
        // LAME's header tells the encoder delay and padding: the decoder gives back exactly
        // the frames that went in.
        {"Mp3CbrLame", ".mp3", lame({"-b", "128"}), 44100, 2, 2.3, 101430},
        {"Mp3VbrLame", ".mp3", lame({"-V", "4"}), 44100, 2, 2.3, 101430},
        {"Mp3VbrWithoutXing", ".mp3",
         withFfmpeg({"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"}), 44100, 2, 2.3,
         std::nullopt},
        {"OggFfmpeg", ".ogg", withFfmpeg({"-c:a", "libvorbis", "-q:a", "3"}), 44100, 2, 2.3,
         std::nullopt},
        {"OggOggenc", ".ogg",
         [](const fs::path& f, const TempDir& dir) {
             writeToneWav(dir / "oggenc-in.wav", 44100, 2, 2.3);
             runTool({"oggenc", "-Q", "-o", f.string(), (dir / "oggenc-in.wav").string()});
         },
         44100, 2, 2.3, std::nullopt},
        {"Wma", ".wma", withFfmpeg({"-c:a", "wmav2", "-b:a", "128k"}), 44100, 2, 2.3, std::nullopt},
        {"Flac", ".flac", withFfmpeg({"-c:a", "flac"}), 44100, 2, 2.3, 101430},
        // Two samples a byte: an odd count leaves half a byte, which decodes too.
        {"Vox", ".vox",
         [](const fs::path& f, const TempDir&) {
             // 9999 samples fill 5000 bytes and decode as 10000, which is 1.25 s at 8 kHz.
             writeFile(f, encodeOki(sineTone(8000, 440, 9999)));
         },
         8000, 1, 1.25, 10000},
        {"Raw", ".RAW", [](const fs::path& f, const TempDir&) { writeRaw(f); }, 44100, 2,
         12345 / 44100.0, 12345},
        {"Dsp", ".dsp",
         [](const fs::path& f, const TempDir&) {
             // 10007 is not a multiple of 14, so the last frame is partial.
             writeDsp(f, sineTone(32000, 440, 10007), 32000, 440);
         },
         32000, 1, 10007 / 32000.0, 10007},
    };
}

// Each test starts with the case's file made in a fresh folder.
class DecoderLength : public ::testing::TestWithParam<SourceCase> {
protected:
    void SetUp() override {
        GetParam().make(file, dir);
        // Our own decoders' files seed their fuzzer.
        if (GetParam().extension == ".dsp") {
            saveFuzzSeed("fuzz_dsp", file);
        }
    }

    const SourceCase& source = GetParam();
    // Declared before file, which is built from it; both are initialised before SetUp() runs
    // make().
    TempDir dir;
    const fs::path file = dir / ("tone" + GetParam().extension);
};

std::int64_t framesRead(media::AudioDecoder& decoder, std::int64_t block) {
    return static_cast<std::int64_t>(readAll(decoder, block).size()) / decoder.channels();
}

}  // namespace

// The first decoder is also asked length() after reading, and it must not change.
TEST_P(DecoderLength, LengthIsWhatReadDelivers) {
    // Length asked before reading, and after.
    auto first = media::openAudioDecoder(file);
    EXPECT_EQ(first->sampleRate(), source.sampleRate);
    EXPECT_EQ(first->channels(), source.channels);
    const std::int64_t length = first->length();
    EXPECT_EQ(framesRead(*first, 1000), length);
    EXPECT_EQ(first->length(), length);

    auto second = media::openAudioDecoder(file);
    // Blocks of 4097 do not divide the length evenly, so the last read is short.
    EXPECT_EQ(framesRead(*second, 4097), length);
    EXPECT_EQ(second->length(), length);

    if (source.exact) {
        EXPECT_EQ(length, *source.exact);
    } else {
        // FFmpeg's own program decodes the same number of frames.
        EXPECT_EQ(length,
                  static_cast<std::int64_t>(decodeWithFfmpeg(file).size()) / source.channels);
    }
}

TEST_P(DecoderLength, DurationIsThePlayingTime) {
    // Before the length is known the container's figure serves, within an encoder frame or two.
    auto decoder = media::openAudioDecoder(file);
    EXPECT_NEAR(decoder->durationMs(), source.seconds * 1000, 100);
    // Finding the length makes durationMs() exact: 12345 frames at 44.1 kHz are 279.93 ms, so 280,
    // and 10007 at 32 kHz are 312.72 ms, so 313.
    decoder->length();
    // Once the length is known, the playing time is exact to the nearest
    // millisecond: 12345 frames at 44.1 kHz are 279.93 ms, so 280; 10007 at
    // 32 kHz are 312.72 ms, so 313.
    static const std::map<std::string, std::int64_t> playingMs = {
        {"Wav8", 1370},       {"Wav16", 1370}, {"Wav32", 1370},
        {"Mp3CbrLame", 2300}, {"Flac", 2300},  {"Mp3VbrLame", 2300},
        {"Vox", 1250},        {"Raw", 280},    {"Dsp", 313},
    };
    if (const auto known = playingMs.find(source.name); known != playingMs.end()) {
        EXPECT_EQ(decoder->durationMs(), known->second);
    } else {
        EXPECT_NEAR(decoder->durationMs(), source.seconds * 1000, 100);
    }
}

TEST_P(DecoderLength, ReadsNoMoreThanIsLeftAndThenNothing) {
    auto decoder = media::openAudioDecoder(file);
    const std::int64_t length = decoder->length();
    // Room for 100 frames more than the length, so the over-long read below still fits the buffer.
    std::vector<float> buffer(static_cast<std::size_t>((length + 100) * source.channels));
    // With length L, asking for L-7 gives L-7, then asking for 100 gives only the 7 left, and
    // after that every read gives 0.
    EXPECT_EQ(decoder->read(buffer.data(), length - 7), length - 7);
    EXPECT_EQ(decoder->read(buffer.data(), 100), 7);
    EXPECT_EQ(decoder->read(buffer.data(), 100), 0);
    EXPECT_EQ(decoder->read(buffer.data(), 1), 0);
}

// Tests are named after each case, as in Formats/DecoderLength.LengthIsWhatReadDelivers/Dsp.
INSTANTIATE_TEST_SUITE_P(Formats, DecoderLength, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });
