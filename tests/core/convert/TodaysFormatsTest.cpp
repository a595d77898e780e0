// FLAC, Opus and M4A outputs through the whole conversion: lossless where it
// promises to be, fades where they belong, and nothing left under a final
// name when the disk fills up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "ConvertFixture.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// The MD5 of a file's audio decoded by ffmpeg to PCM of a codec ("pcm_s24le").
std::string pcmChecksum(const fs::path& file, const std::string& pcm) {
    const CommandResult r = run({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-map",
                                 "0:a:0", "-c:a", pcm, "-f", "md5", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

std::string streamField(const fs::path& file, const std::string& name) {
    const CommandResult r =
        run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + name,
             "-of", "csv=p=0", file.string()});
    return r.out.substr(0, r.out.find_first_of("\n,"));
}

// The root mean square of interleaved 16-bit samples between two times, on a
// scale where full scale is 1.
double rms(const std::vector<std::int16_t>& samples, int rate, int channels, double from,
           double to) {
    const auto first = static_cast<std::size_t>(from * rate) * channels;
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * rate) * channels);
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) {
        sum += std::pow(samples[i] / 32768.0, 2);
    }
    return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : -1;
}

}  // namespace

// WAV into FLAC and back gives every sample, at 16 and 24 bits, at the
// source's rate and channels; a float source is kept as 24 bits.
TEST(TodaysFormats, FlacGivesBackEverySample) {
    const struct {
        int bits;
        int rate;
        int channels;
        const char* pcm;
    } cases[] = {
        {16, 44100, 1, "pcm_s16le"}, {24, 96000, 2, "pcm_s24le"}, {16, 8000, 2, "pcm_s16le"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels");
        TempDir sources;
        const fs::path source = sources / "sweep.wav";
        std::string samples = pcmValueSweep(c.bits);
        // Whole frames: an odd sweep gets one more zero sample.
        samples.resize(samples.size() + samples.size() % (c.bits / 8 * c.channels), '\0');
        writePcmWav(source, c.rate, c.channels, c.bits, samples);
        ConvertFixture f("[flac]\nlevel=8\n");
        f.jobs().addFiles({source.string()});
        f.convertTo(kFormatFlac);
        ASSERT_EQ(f.jobs().row(0).status, "Finish");
        const fs::path flac = f.out("sweep.flac");
        EXPECT_EQ(streamField(flac, "bits_per_raw_sample"), std::to_string(c.bits));
        EXPECT_EQ(streamField(flac, "sample_rate"), std::to_string(c.rate));
        EXPECT_EQ(streamField(flac, "channels"), std::to_string(c.channels));
        EXPECT_EQ(pcmChecksum(flac, c.pcm), pcmChecksum(source, c.pcm));
    }

    TempDir sources;
    const fs::path floats = sources / "float.wav";
    ffmpegTone(floats, 0.5, {"-c:a", "pcm_f32le"});
    ConvertFixture f;
    f.jobs().addFiles({floats.string()});
    f.convertTo(kFormatFlac);
    EXPECT_EQ(streamField(f.out("float.flac"), "bits_per_raw_sample"), "24");
}

// Fades land where they do in a WAV output: the same samples in FLAC, the
// same loudness over time in Opus and M4A, whose encoder delay is trimmed.
TEST(TodaysFormats, FadesAreWhereTheyBelong) {
    TempDir sources;
    const fs::path source = sources / "tone.wav";
    writeToneWav(source, 44100, 2, 4.0);
    const std::string ini = "[Fade]\nIn=1\nOut=1\nIntime=1\nOuttime=1\n";
    const auto convert = [&](int format) {
        ConvertFixture f(ini);
        f.jobs().addFiles({source.string()});
        f.convertTo(format);
        EXPECT_EQ(f.jobs().row(0).status, "Finish");
        const fs::path out = f.out("tone" + BatchConverter::outputExtension(format));
        return std::pair{decodeWithFfmpeg(out), std::stoi(streamField(out, "sample_rate"))};
    };
    const auto [wav, wavRate] = convert(kFormatWav);
    ASSERT_EQ(wav.size(), 4u * 44100 * 2);
    EXPECT_EQ(convert(kFormatFlac).first, wav);

    const double windows[][2] = {{0.0, 0.02}, {0.2, 0.25}, {0.5, 0.55}, {0.9, 0.95}, {2.0, 2.05},
                                 {3.1, 3.15}, {3.5, 3.55}, {3.8, 3.85}, {3.98, 4.0}};
    for (const int format : {kFormatOpus, kFormatM4a}) {
        SCOPED_TRACE(BatchConverter::outputExtension(format));
        const auto [lossy, rate] = convert(format);
        EXPECT_NEAR(static_cast<double>(lossy.size()) / 2 / rate, 4.0, 1024.0 / rate);
        for (const auto& w : windows) {
            const double expected = rms(wav, wavRate, 2, w[0], w[1]);
            EXPECT_NEAR(rms(lossy, rate, 2, w[0], w[1]), expected, 0.1 * expected + 0.01)
                << "from " << w[0] << " s";
        }
    }
}

// A disk that fills up while a row is written (a file size limit, as a full
// disk, for encoder and tagger alike) fails the row and leaves no file under
// a name in the output folder.
TEST(TodaysFormats, AFullDiskLeavesNothingUnderAFinalName) {
    TempDir sources;
    const fs::path source = sources / "long.wav";
    writeToneWav(source, 44100, 2, 10.0);
    for (const int format : {kFormatFlac, kFormatOpus, kFormatM4a}) {
        SCOPED_TRACE(BatchConverter::outputExtension(format));
        TempDir out;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            int result = 1;
            try {
                ConvertFixture f;
                f.converter().setOutputFolder(out.path().string());
                f.converter().setKeepGoing(true);
                f.jobs().addFiles({source.string()});
                f.convertTo(format);
                const bool failed =
                    f.jobs().row(0).status == kStatusFailed && f.converter().failures().size() == 1;
                result = failed ? 0 : 2;
            } catch (...) {
                result = 3;
            }
            ::_exit(result);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(entriesOf(out.path()), std::vector<std::string>{});
    }
}
