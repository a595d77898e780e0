#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "TestSupport.h"
#include "base/Error.h"
#include "media/video/RealMediaCodecs.h"
#include "media/video/RealMediaWriter.h"
#include "media/video/TVideoFile.h"

using namespace varnel;
namespace fs = std::filesystem;

namespace {

// Writes `seconds` of a 440 Hz tone at half scale through the component in
// blocks of 2304 frames, the size the program uses.
void writeTone(TVideoFile& file, int rate, int channels, double seconds) {
    const auto total = static_cast<std::int64_t>(std::llround(seconds * rate));
    for (std::int64_t done = 0; done < total;) {
        const std::int64_t n = std::min<std::int64_t>(2304, total - done);
        SampleBlock block{channels, {}};
        for (std::int64_t i = 0; i < n; ++i) {
            // The tone is in the front pair, so that a downmix keeps its level.
            const auto v =
                static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * double(done + i) / rate));
            for (int c = 0; c < channels; ++c) {
                block.samples.push_back(c < 2 ? v : 0.0f);
            }
        }
        file.Write(block);
        done += n;
    }
}

void writeRm(const fs::path& out, int codec, int rate, int channels, double seconds,
             bool completeHeader = true, bool wholeFramesOnly = false) {
    TVideoFile file;
    file.RmFlag1(completeHeader);
    file.RmFlag2(wholeFramesOnly);
    file.Codec(codec);
    file.SetAudioFormat(rate, channels);
    file.Create(out.string(), 4);
    writeTone(file, rate, channels, seconds);
    file.Close();
}

// What a codec list entry promises, read from its name as a user would.
struct Promise {
    std::string codec;  // ffprobe's codec_name
    int sampleRate = 0;
    int channels = 0;
    int frameSamples = 0;  // samples per coded frame
    int priming = 0;       // samples of encoder delay before the sound
};

Promise promiseOf(const std::string& name) {
    Promise p;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(name, m, std::regex(R"(([\d.]+) kHz (mono|stereo))"))) << name;
    p.sampleRate = static_cast<int>(std::lround(std::stod(m[1]) * 1000));
    p.channels = m[2] == "mono" ? 1 : 2;
    if (name.find("RealAudio 1.0") != std::string::npos) {
        p = {"ra_144", p.sampleRate, p.channels, 160, 160};
    } else if (name.find("AC-3") != std::string::npos) {
        p = {"ac3", p.sampleRate, p.channels, 1536, 256};
    } else {
        ADD_FAILURE() << "unknown codec in the list: " << name;
    }
    return p;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path().filename());
    }
    return files;
}

}  // namespace

TEST(VideoFile, ListsRealAudioAndAc3CountedFromOne) {
    TVideoFile file;
    ASSERT_GE(file.CodecCount(), 2);
    EXPECT_NE(file.CodecName(1).find("RealAudio 1.0"), std::string::npos);
    bool ac3 = false;
    std::set<std::string> names;
    for (int i = 1; i <= file.CodecCount(); ++i) {
        ac3 |= file.CodecName(i).find("AC-3") != std::string::npos;
        names.insert(file.CodecName(i));
    }
    EXPECT_TRUE(ac3);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(file.CodecCount()));
    for (int bad : {0, -1, file.CodecCount() + 1}) {
        EXPECT_THROW(file.CodecName(bad), SettingsError) << bad;
        EXPECT_THROW(file.Codec(bad), SettingsError) << bad;
    }
}

// Every codec in the list writes a file that ffprobe reads with the codec,
// format and length promised, from blocks of another format.
TEST(VideoFile, EveryCodecWritesWhatFfprobeReads) {
    test::TempDir dir;
    TVideoFile file;
    const double seconds = 3.01;
    for (int i = 1; i <= file.CodecCount(); ++i) {
        SCOPED_TRACE(file.CodecName(i));
        const Promise promise = promiseOf(file.CodecName(i));
        const fs::path out = dir / ("codec" + std::to_string(i) + ".rm");
        writeRm(out, i, 44100, 2, seconds);

        auto info = test::probe(out);
        ASSERT_EQ(info.count("error"), 0u) << info["error"];
        EXPECT_EQ(info["format_format_name"], "rm");
        EXPECT_EQ(info["codec_name"], promise.codec);
        EXPECT_EQ(std::stoi(info["sample_rate"]), promise.sampleRate);
        EXPECT_EQ(std::stoi(info["channels"]), promise.channels);

        // Nothing is lost; at most the padded last frame and the encoder's
        // delay are added.
        const double frame = double(promise.frameSamples) / promise.sampleRate;
        const double slack = frame + double(promise.priming) / promise.sampleRate;
        const double header = std::stod(info["format_duration"]);
        EXPECT_GE(header, seconds - 0.001);
        EXPECT_LE(header, seconds + slack);
        const double decoded =
            double(test::decodeWithFfmpeg(out).size()) / promise.channels / promise.sampleRate;
        EXPECT_GE(decoded, seconds);
        EXPECT_LE(decoded, seconds + slack);
        test::saveFuzzSeed("realmedia", out);
    }
}

// The blocks may come at any rate and channel count; the level survives.
TEST(VideoFile, ConvertsBlocksToTheCodecFormat) {
    test::TempDir dir;
    TVideoFile probe;
    int stereoAc3 = 0;
    for (int i = 1; i <= probe.CodecCount(); ++i) {
        if (probe.CodecName(i).find("AC-3 (128") != std::string::npos) {
            stereoAc3 = i;
        }
    }
    ASSERT_NE(stereoAc3, 0);
    struct Input {
        int rate;
        int channels;
    };
    for (const Input in : {Input{8000, 1}, Input{22050, 1}, Input{48000, 2}, Input{96000, 6}}) {
        SCOPED_TRACE(std::to_string(in.rate) + " Hz, " + std::to_string(in.channels) + " ch");
        const fs::path out = dir / ("in" + std::to_string(in.rate) + ".rm");
        writeRm(out, stereoAc3, in.rate, in.channels, 2.0);
        const std::vector<std::int16_t> pcm = test::decodeWithFfmpeg(out);
        const double seconds = double(pcm.size()) / 2 / 44100;
        EXPECT_NEAR(seconds, 2.0 + 0.03, 0.04);
        // RMS of a half-scale sine is 0.354 of full scale; skip the encoder's start.
        double sum = 0;
        for (std::size_t s = 44100; s < pcm.size(); ++s) {
            sum += double(pcm[s]) * pcm[s];
        }
        const double rms = std::sqrt(sum / double(pcm.size() - 44100)) / 32768;
        EXPECT_NEAR(rms, 0.354, 0.05);
    }
}

// RmFlag1 false writes a live stream and RmFlag2 true drops the partial last
// frame; ffprobe still reads both.
TEST(VideoFile, FlagsChooseLiveStreamAndWholeFrames) {
    test::TempDir dir;
    const double seconds = 1.01;  // 50.5 frames of RealAudio 1.0
    writeRm(dir / "padded.rm", 1, 44100, 2, seconds);
    writeRm(dir / "whole.rm", 1, 44100, 2, seconds, true, true);
    writeRm(dir / "live.rm", 1, 44100, 2, seconds, false, false);

    const auto samples = [&](const char* name) {
        return test::decodeWithFfmpeg(dir / name).size();
    };
    EXPECT_EQ(samples("padded.rm"), samples("whole.rm") + 160);
    EXPECT_EQ(samples("live.rm"), samples("padded.rm"));
    EXPECT_GE(samples("whole.rm"), std::size_t(seconds * 8000) - 160);

    auto live = test::probe(dir / "live.rm");
    EXPECT_EQ(live["codec_name"], "ra_144");
    EXPECT_NE(test::readFile(dir / "live.rm"), test::readFile(dir / "padded.rm"));
}

// The output appears only at Close, never over an existing file, and no
// temporary file is left behind by any path.
TEST(VideoFile, WritesSafelyAndNeverReplaces) {
    test::TempDir dir;
    const fs::path out = dir / "a.rm";
    {
        TVideoFile file;
        file.SetAudioFormat(44100, 2);
        file.Create(out.string(), 4);
        writeTone(file, 44100, 2, 0.5);
        EXPECT_FALSE(fs::exists(out));
        file.Close();
        EXPECT_TRUE(fs::exists(out));
        EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"a.rm"});

        // A second output of the name is written, but never put in its place.
        const std::string before = test::readFile(out);
        file.Create(out.string(), 4);
        writeTone(file, 44100, 2, 0.2);
        try {
            file.Close();
            FAIL() << "an existing file was replaced";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(out.string()), std::string::npos) << e.what();
        }
        EXPECT_TRUE(test::readFile(out) == before);
    }
    {
        // Never closed: nothing remains.
        TVideoFile file;
        file.Create((dir / "b.rm").string(), 4);
        writeTone(file, 44100, 2, 0.5);
    }
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"a.rm"});
}

// A file that appears under the name while writing makes Close fail; the
// program's retry of Close gets the failure again instead of a false success.
TEST(VideoFile, FailedCloseIsReportedAgainOnRetry) {
    test::TempDir dir;
    const fs::path out = dir / "taken.rm";
    TVideoFile file;
    file.Create(out.string(), 4);
    writeTone(file, 44100, 2, 0.5);
    test::writeFile(out, "someone else's");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            file.Close();
            FAIL() << "Close reported success, attempt " << attempt;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(out.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(test::readFile(out), "someone else's");
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"taken.rm"});

    // The component goes on working.
    file.Create((dir / "next.rm").string(), 4);
    writeTone(file, 44100, 2, 0.5);
    file.Close();
    EXPECT_EQ(test::probe(dir / "next.rm")["codec_name"], "ra_144");
}

TEST(VideoFile, RefusesWhatItCannotDoNamingTheFile) {
    test::TempDir dir;
    TVideoFile file;
    EXPECT_THROW(file.SetAudioFormat(0, 2), SettingsError);
    EXPECT_THROW(file.SetAudioFormat(44100, 0), SettingsError);
    SampleBlock block{2, std::vector<float>(2304 * 2, 0.0f)};
    EXPECT_THROW(file.Write(block), MediaError);

    const auto expectNamed = [](const std::function<void()>& call, const fs::path& file) {
        try {
            call();
            ADD_FAILURE() << "no error for " << file;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    };
    expectNamed([&] { file.Create((dir / "x.rm").string(), 3); }, dir / "x.rm");
    expectNamed([&] { file.Create((dir / "missing" / "x.rm").string(), 4); },
                dir / "missing" / "x.rm");

    file.SetAudioFormat(44100, 2);
    file.Create((dir / "y.rm").string(), 4);
    SampleBlock mono{1, std::vector<float>(100, 0.0f)};
    expectNamed([&] { file.Write(mono); }, dir / "y.rm");
    file.Close();
    EXPECT_TRUE(fs::exists(dir / "y.rm"));
}

// /dev/full takes no data: a full disk is a file error that names the target
// and the cause, whichever codec writes, like the audio encoders report it.
TEST(VideoFile, ReportsAFullDiskAsAFileError) {
    const std::vector<float> tone(44100 * 2, 0.25f);
    for (const auto& codec : media::video::realMediaCodecs()) {
        SCOPED_TRACE(codec.encoder);
        try {
            media::video::RealMediaWriter writer("/dev/full", "/music/full.rm", codec, 44100, 2,
                                                 {});
            for (int second = 0; second < 3; ++second) {
                writer.write(tone.data(), 44100);
            }
            writer.finish();
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("/music/full.rm"), std::string::npos) << message;
            EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
        }
    }
}
