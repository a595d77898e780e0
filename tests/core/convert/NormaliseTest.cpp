// Normalised outputs, judged by ffmpeg's ebur128 filter: each track (or each
// album as one) reaches the target loudness, and no peak passes the ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ConvertFixture.h"
#include "convert/AlbumKey.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// Makes a 44.1 kHz file from an ffmpeg source filter, with tags. FLAC
// sources take the path of video files (their sound track is rendered first),
// WAV sources are read as they are.
void generate(const fs::path& file, const std::string& source,
              const std::vector<std::string>& tags = {}, int channels = 2) {
    std::vector<std::string> args = {"-ac", std::to_string(channels), "-ar", "44100"};
    for (const std::string& tag : tags) {
        args.insert(args.end(), {"-metadata", tag});
    }
    ffmpegGenerate(file, {source}, args);
}

LoudnessChoice normalising(double target, bool album = false) {
    LoudnessChoice choice;
    choice.normaliseLufs = target;
    choice.normaliseAlbum = album;
    choice.ceilingDb = -1.0;
    return choice;
}

// A quiet 1 kHz sine: far below every target.
const char* const kQuietSine = "aevalsrc=0.03*sin(2*PI*1000*t):s=44100:d=4";
// Loud pink noise: above every target.
const char* const kLoudPink = "anoisesrc=color=pink:amplitude=0.6:seed=7:r=44100:d=4";
// A loud half and a quiet half: the gating leaves the quiet half out.
const char* const kHalves = "aevalsrc=if(lt(t\\,2)\\,0.5\\,0.02)*sin(2*PI*440*t):s=44100:d=4";
// A quiet tone with a click each second: its peak leaves no room for the gain
// the target asks for.
const char* const kClicks =
    "aevalsrc=0.02*sin(2*PI*1000*t)+if(lt(mod(t\\,1)\\,0.0005)\\,0.9\\,0):s=44100:d=4";

}  // namespace

// Every signal in every format at two targets: within 0.5 LU of what the
// target and the ceiling allow, and under the ceiling. Where the source's
// peak would pass the ceiling at the target, the gain is lowered to fit it.
// A mono source in a stereo output (WAV and OGG here) is measured as it
// plays there, 3 LU louder than alone.
TEST(Normalise, OutputsReachTheTargetUnderTheCeiling) {
    TempDir sources;
    const struct Signal {
        const char* name;
        const char* source;
        bool limited;  // the ceiling, not the target, decides its gain
        int channels = 2;
    } signals[] = {
        {"sine", kQuietSine, false}, {"pink", kLoudPink, false},     {"halves", kHalves, false},
        {"clicks", kClicks, true},   {"mono", kQuietSine, false, 1},
    };
    std::vector<std::string> files;
    std::vector<FfmpegLoudness> before;
    for (const Signal& s : signals) {
        const fs::path file = sources / (std::string(s.name) + ".wav");
        generate(file, s.source, {}, s.channels);
        files.push_back(file.string());
        before.push_back(loudnessWithFfmpeg(file));
    }
    for (const double target : {-14.0, -23.0}) {
        for (const int format : {kFormatMp3, kFormatOgg, kFormatFlac, kFormatWav}) {
            const std::string ext = BatchConverter::outputExtension(format);
            SCOPED_TRACE(ext + " at " + std::to_string(target));
            ConvertFixture f;
            f.jobs().addFiles(files);
            f.converter().setLoudness(normalising(target));
            f.convertTo(format);
            // Lossy encoders add noise of their own, which raises peaks by up
            // to about a dB on noise and clicks (the decoded waveform is not
            // the encoded one); lossless outputs keep them but for ffmpeg's
            // rounding to a tenth. LAME also plays a steady tone back about
            // 0.45 dB quieter than it was given (ffmpeg's own MP3 encoder
            // does the same); with ffmpeg's readings rounded to tenths that
            // needs a tenth more room than the 0.5 LU the gain itself keeps.
            const bool lossy = format == kFormatMp3 || format == kFormatOgg;
            for (std::size_t i = 0; i < files.size(); ++i) {
                SCOPED_TRACE(signals[i].name);
                EXPECT_EQ(f.jobs().row(static_cast<int>(i)).status, kStatusFinish);
                const FfmpegLoudness out = loudnessWithFfmpeg(f.out(signals[i].name + ext));
                const double room = -1.0 - before[i].truePeak;
                const double gain = std::min(target - before[i].integrated, room);
                EXPECT_EQ(signals[i].limited, gain < target - before[i].integrated);
                EXPECT_NEAR(out.integrated, before[i].integrated + gain, lossy ? 0.6 : 0.5);
                EXPECT_LE(out.truePeak, -1.0 + (lossy ? 1.0 : 0.15));
            }
        }
    }
}

// The rows of one album get one gain: their difference in loudness stays, and
// the album as a whole reaches the target. A row without an album is
// normalised on its own. Rows at once give the same. The sources are FLAC: the
// sound tracks rendered for the album's measuring are the ones converted.
TEST(Normalise, AlbumKeepsItsBalance) {
    TempDir sources;
    const fs::path quiet = sources / "quiet.flac";
    const fs::path loud = sources / "loud.flac";
    const fs::path single = sources / "single.flac";
    const std::vector<std::string> albumTags = {"artist=Band", "album=Record"};
    generate(quiet, "aevalsrc=0.05*sin(2*PI*1000*t):s=44100:d=4", albumTags);
    generate(loud, "aevalsrc=0.4*sin(2*PI*500*t):s=44100:d=4", albumTags);
    generate(single, kQuietSine, {"artist=Band"});
    const double difference =
        loudnessWithFfmpeg(loud).integrated - loudnessWithFfmpeg(quiet).integrated;
    ASSERT_GT(difference, 10.0);

    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(std::to_string(jobs) + " at once");
        ConvertFixture f;
        f.jobs().addFiles({quiet.string(), single.string(), loud.string()});
        ASSERT_EQ(albumKey(f.jobs().info(0)), albumKey(f.jobs().info(2)));
        f.converter().setJobs(jobs);
        f.converter().setLoudness(normalising(-18.0, true));
        f.convertTo(kFormatFlac);
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(f.jobs().row(row).status, kStatusFinish);
        }
        const FfmpegLoudness quietOut = loudnessWithFfmpeg(f.out("quiet.flac"));
        const FfmpegLoudness loudOut = loudnessWithFfmpeg(f.out("loud.flac"));
        EXPECT_NEAR(loudOut.integrated - quietOut.integrated, difference, 0.2);
        EXPECT_NEAR(loudnessWithFfmpeg(f.out("single.flac")).integrated, -18.0, 0.5);

        // The album measured as one: the two outputs played one after the other.
        const fs::path joined = f.dir / "album.wav";
        const CommandResult r =
            run({"ffmpeg", "-nostdin", "-v", "error", "-i", f.out("quiet.flac").string(), "-i",
                 f.out("loud.flac").string(), "-filter_complex", "concat=n=2:v=0:a=1",
                 joined.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NEAR(loudnessWithFfmpeg(joined).integrated, -18.0, 0.5);
    }
}

// The first pass shows: the row reads "Measuring" while the progress runs
// through the first half, then "Converting" through the second. A Stop during
// the pass leaves the row stopped with no output at all.
TEST(Normalise, MeasuringShowsAndStops) {
    TempDir sources;
    const fs::path file = sources / "tone.wav";
    generate(file, kQuietSine);
    {
        ConvertFixture f;
        f.jobs().addFiles({file.string()});
        std::vector<std::pair<std::string, int>> seen;
        f.onProgress = [&](int value) { seen.emplace_back(f.jobs().row(0).status, value); };
        f.converter().setLoudness(normalising(-16.0));
        f.convertTo(kFormatWav);
        EXPECT_EQ(f.jobs().row(0).status, kStatusFinish);
        const auto measuring = std::find_if(seen.begin(), seen.end(), [](const auto& s) {
            return s.first == kStatusMeasuring && s.second > 0;
        });
        ASSERT_NE(measuring, seen.end());
        const auto converting = std::find_if(measuring, seen.end(), [](const auto& s) {
            return s.first == kStatusConverting && s.second > 5000;
        });
        ASSERT_NE(converting, seen.end());
        EXPECT_TRUE(std::all_of(seen.begin(), converting, [](const auto& s) {
            return s.first != kStatusMeasuring || s.second <= 5000;
        }));
    }
    {
        ConvertFixture f;
        f.jobs().addFiles({file.string()});
        f.onProgress = [&](int value) {
            if (value > 0 && f.jobs().row(0).status == kStatusMeasuring) {
                f.converter().StopConverting();
            }
        };
        f.converter().setLoudness(normalising(-16.0));
        f.convertTo(kFormatWav);
        EXPECT_EQ(f.jobs().row(0).status, kStatusStopped);
        EXPECT_TRUE(entriesOf(f.dir / "out").empty());
    }
}

// Audio without a loudness, silence or shorter than one 400 ms gating block,
// gets no gain: its output holds the very samples of its source.
TEST(Normalise, AudioWithoutALoudnessIsLeftAsItIs) {
    TempDir sources;
    const struct {
        const char* name;
        const char* source;
    } cases[] = {
        {"silence", "anullsrc=r=44100:cl=stereo:d=2"},
        {"short", "aevalsrc=0.01*sin(2*PI*1000*t):s=44100:d=0.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = sources / (std::string(c.name) + ".wav");
        generate(file, c.source);
        ConvertFixture f;
        f.jobs().addFiles({file.string()});
        f.converter().setLoudness(normalising(-14.0));
        f.convertTo(kFormatWav);
        EXPECT_EQ(f.jobs().row(0).status, kStatusFinish);
        EXPECT_EQ(decodeWithFfmpeg(f.out(std::string(c.name) + ".wav")), decodeWithFfmpeg(file));
    }
}

// RealMedia outputs are normalised too, measured in their codec's rate and
// channels: the stored codec writes 8 kHz mono, where a stereo tone plays
// 3 LU quieter than in stereo.
TEST(Normalise, RealMediaIsMeasuredAsItsCodecWritesIt) {
    TempDir sources;
    const fs::path file = sources / "tone.wav";
    generate(file, kQuietSine);
    ConvertFixture f;
    f.jobs().addFiles({file.string()});
    f.converter().setLoudness(normalising(-18.0));
    f.convertTo(kFormatRm);
    EXPECT_EQ(f.jobs().row(0).status, kStatusFinish);
    ASSERT_EQ(probe(f.out("tone.rm"))["channels"], "1");
    EXPECT_NEAR(loudnessWithFfmpeg(f.out("tone.rm")).integrated, -18.0, 0.5);
}
