#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>

#include "ConvertFixture.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

const std::vector<std::string> kTags = {"-id3v2_version", "3", "-metadata", "title=Song"};

}  // namespace

TEST(Publish, ALinkSwappedInBeforePublishingIsNeverFollowed) {
    TempDir sources;
    const fs::path mp3 = sources / "in.mp3";
    ffmpegTone(mp3, 1.0, [] {
        std::vector<std::string> args = {"-c:a", "libmp3lame"};
        args.insert(args.end(), kTags.begin(), kTags.end());
        return args;
    }());
    const fs::path victim = sources / "victim.txt";
    for (int format : {kFormatMp3, kFormatWav, kFormatRm}) {
        SCOPED_TRACE(format);
        writeFile(victim, "not yours");
        ConvertFixture f;
        f.jobs().addFiles({mp3.string()});
        // The tag editor's comment goes along into the MP3 tag.
        AudioFileinfo info = f.jobs().info(0);
        info.Comment = "liner notes";
        f.jobs().setInfo(0, info);
        // Between encoding (and tagging) and publishing, someone puts a link
        // where the output is going.
        std::string seen;
        f.converter().setBeforePublish([&](const std::string& file) {
            seen = file;
            fs::create_symlink(victim, file);
        });
        f.convertTo(format);
        EXPECT_EQ(readFile(victim), "not yours");
        const std::string extension = fs::path(seen).extension().string();
        EXPECT_EQ(seen, f.out("Song" + extension).string());
        EXPECT_TRUE(fs::is_symlink(f.out("Song" + extension)));
        // The output went to the next free name, whole and tagged.
        const fs::path output = f.out("Song_1" + extension);
        auto fields = probe(output);
        ASSERT_EQ(fields.count("error"), 0u) << fields["error"];
        EXPECT_NEAR(std::stod(fields["format_duration"]), 1.0, 0.1);
        if (format == kFormatMp3) {
            EXPECT_EQ(fields["TAG:title"], "Song");
            EXPECT_EQ(fields["TAG:comment"], "liner notes");
        }
        EXPECT_EQ(f.jobs().row(0).status, "Finish");
        EXPECT_EQ(entriesOf(f.dir / "out"),
                  (std::vector<std::string>{"Song" + extension, "Song_1" + extension}));
    }
}

TEST(Publish, ANameTakenWhileEncodingGivesTheNextFreeName) {
    TempDir sources;
    writeToneWav(sources / "a.wav", 8000, 1, 0.5);
    ConvertFixture f;
    f.jobs().addFiles({(sources / "a.wav").string(), (sources / "a.wav").string()});
    // Another program publishes under the same names first, every time.
    f.converter().setBeforePublish([&](const std::string& file) { writeFile(file, "theirs"); });
    f.convertTo(kFormatOgg);
    // Each row chose a free name, found it taken at the end, and took the next.
    EXPECT_TRUE(readFile(f.out("a.ogg")) == "theirs");
    EXPECT_EQ(probe(f.out("a_1.ogg"))["codec_name"], "vorbis");
    EXPECT_TRUE(readFile(f.out("a_2.ogg")) == "theirs");
    EXPECT_EQ(probe(f.out("a_3.ogg"))["codec_name"], "vorbis");
    EXPECT_EQ(f.converter().outputFile(), f.out("a_3.ogg").string());
    EXPECT_EQ(f.jobs().row(1).status, "Finish");
}

TEST(Publish, AFailedRowReadsFailedAndLeavesNothing) {
    TempDir sources;
    writeToneWav(sources / "a.wav", 44100, 2, 3.0);
    ConvertFixture f;
    f.jobs().addFiles({(sources / "a.wav").string(), (sources / "a.wav").string()});
    // A failure in mid-row, once the output exists unpublished.
    bool fail = true;
    f.onProgress = [&](int value) {
        if (value > 0 && fail) {
            fail = false;
            throw FileError("a.mp3: No space left on device");
        }
    };
    EXPECT_THROW(f.convertTo(kFormatMp3), ConversionError);
    EXPECT_EQ(f.jobs().row(0).status, kStatusFailed);
    EXPECT_EQ(f.jobs().row(1).status, kStatusUnconvert);
    EXPECT_EQ(entriesOf(f.dir / "out"), std::vector<std::string>{});
    EXPECT_FALSE(f.converter().converting());

    // The next run publishes only its own outputs: nothing of the failed row
    // is left open in the writer to be completed by a later Close.
    f.convertTo(kFormatMp3);
    EXPECT_EQ(entriesOf(f.dir / "out"), (std::vector<std::string>{"a.mp3", "a_1.mp3"}));
    for (const char* name : {"a.mp3", "a_1.mp3"}) {
        EXPECT_NEAR(std::stod(probe(f.out(name))["format_duration"]), 3.0, 0.1) << name;
    }
}

// Going on after a row that failed halfway: the next row's writer is set up
// and created while nothing may have closed the failed row's output yet, and
// that output must never be completed under a name.
TEST(Publish, AFailedRowsPartialOutputIsNeverPublishedWhenGoingOn) {
    TempDir sources;
    writeToneWav(sources / "a.wav", 44100, 2, 3.0);
    for (const int format :
         {kFormatMp3, kFormatWav, kFormatOgg, kFormatFlac, kFormatOpus, kFormatM4a}) {
        SCOPED_TRACE(format);
        ConvertFixture f;
        f.jobs().addFiles({(sources / "a.wav").string(), (sources / "a.wav").string()});
        f.converter().setKeepGoing(true);
        // The first row fails in mid-encoding, once its output holds data.
        bool fail = true;
        f.onProgress = [&](int value) {
            if (value > 0 && fail) {
                fail = false;
                throw FileError("a: the source ends early");
            }
        };
        f.convertTo(format);
        EXPECT_EQ(f.jobs().row(0).status, kStatusFailed);
        EXPECT_EQ(f.jobs().row(1).status, kStatusFinish);
        ASSERT_EQ(f.converter().failures().size(), 1u);
        // Only the second row's output, whole, under the first free name.
        const std::string name = "a" + BatchConverter::outputExtension(format);
        EXPECT_EQ(entriesOf(f.dir / "out"), std::vector<std::string>{name});
        EXPECT_NEAR(std::stod(probe(f.out(name))["format_duration"]), 3.0, 0.1);
        EXPECT_EQ(f.converter().outputFile(), f.out(name).string());
    }
}

TEST(Publish, KeepGoingConvertsTheOtherRows) {
    TempDir sources;
    writeToneWav(sources / "a.wav", 8000, 1, 0.5);
    writeFile(sources / "b.avi", "not a video");
    ConvertFixture f;
    f.jobs().addFiles(
        {(sources / "a.wav").string(), (sources / "b.avi").string(), (sources / "a.wav").string()});
    ASSERT_EQ(f.jobs().count(), 3);
    f.converter().setKeepGoing(true);
    f.convertTo(kFormatWav);
    EXPECT_EQ(f.jobs().row(0).status, kStatusFinish);
    EXPECT_EQ(f.jobs().row(1).status, kStatusFailed);
    EXPECT_EQ(f.jobs().row(2).status, kStatusFinish);
    ASSERT_EQ(f.converter().failures().size(), 1u);
    EXPECT_EQ(f.converter().failures()[0].row(), 1);
    EXPECT_EQ(std::string(f.converter().failures()[0].what()).rfind("b.avi: ", 0), 0u)
        << f.converter().failures()[0].what();
    EXPECT_EQ(entriesOf(f.dir / "out"), (std::vector<std::string>{"a.wav", "a_1.wav"}));
}

TEST(Publish, TheNameChooserEndsWhenEveryNameIsTaken) {
    TempDir sources;
    writeToneWav(sources / "Song.wav", 8000, 1, 0.5);
    ConvertFixture f;
    f.jobs().addFiles({(sources / "Song.wav").string()});
    fs::create_directories(f.dir / "out");
    writeFile(f.out("Song.mp3"), "mine");
    for (int n = 1; n <= 20; ++n) {
        writeFile(f.out("Song_" + std::to_string(n) + ".mp3"), "mine");
    }
    f.converter().setNameLimit(20);
    try {
        f.convertTo(kFormatMp3);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "no free name for Song.mp3 in " + (f.dir / "out").string() + "/");
    }
    EXPECT_EQ(entriesOf(f.dir / "out").size(), 21u);
}

TEST(Publish, CaptionsThatCannotNameAFileAreMadeSafe) {
    TempDir sources;
    writeToneWav(sources / "a.wav", 8000, 1, 0.5);
    const struct {
        std::string caption;
        std::string output;
    } cases[] = {
        {".", "a.mp3"},
        {"..", "a.mp3"},
        {"../../escape", "a.mp3"},
        {"sub/dir", "subdir.mp3"},
        {std::string("Intro\0x", 7), "Introx.mp3"},
    };
    for (const auto& c : cases) {
        ConvertFixture f;
        f.jobs().addFiles({(sources / "a.wav").string()});
        f.jobs().setCaption(0, c.caption);
        f.convertTo(kFormatMp3);
        EXPECT_EQ(entriesOf(f.dir / "out"), std::vector<std::string>{c.output});
    }
}

TEST(RunFolders, EachRunRendersInItsOwnFolderAndRemovesOnlyThat) {
    TempDir sources;
    ffmpegVideo(sources / "v.avi", 1.0, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    ConvertFixture f;
    // What another run and the user keep in the shared folder.
    fs::create_directories(f.temp() / "run-Other1");
    const int otherLock = ::open((f.temp() / "run-Other1").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(otherLock, LOCK_EX), 0);
    writeFile(f.temp() / "run-Other1" / "vid1.wav", "being rendered");
    writeFile(f.temp() / "users-note.txt", "mine");
    // A run folder whose owner was killed.
    fs::create_directories(f.temp() / "run-Dead01");
    writeFile(f.temp() / "run-Dead01" / "old.wav", "left over");

    f.jobs().addFiles({(sources / "v.avi").string()});
    std::vector<std::string> during;
    f.onProgress = [&](int value) {
        if (value > 5000 && during.empty()) {
            during = entriesOf(f.temp());
        }
    };
    f.convertTo(kFormatWav);
    EXPECT_EQ(f.jobs().row(0).status, kStatusFinish);
    // While converting: its own run folder beside the others, the dead one gone.
    ASSERT_EQ(during.size(), 3u);
    EXPECT_EQ(during[0].rfind("run-", 0), 0u);
    EXPECT_EQ(entriesOf(f.temp()), (std::vector<std::string>{"run-Other1", "users-note.txt"}));
    EXPECT_EQ(readFile(f.temp() / "run-Other1" / "vid1.wav"), "being rendered");
    ::close(otherLock);
}

TEST(RunSettings, FadeLengthsComeFromTheirOwnKeys) {
    ConvertFixture f("[Fade]\nIn=1\nOut=0\nIntime=3\nOuttime=7\n");
    EXPECT_EQ(f.converter().fades(), (FadeSettings{true, false, 3, 7}));
}

TEST(RunSettings, AnRmCodecBeyondTheListIsReplacedAndNamed) {
    TempDir sources;
    writeToneWav(sources / "a.wav", 8000, 1, 0.5);
    for (const std::string stored : {"2147483647", "-5", "99"}) {
        SCOPED_TRACE(stored);
        ConvertFixture f("[Rm]\nformat=" + stored + "\n");
        f.jobs().addFiles({(sources / "a.wav").string()});
        f.convertTo(kFormatRm);
        EXPECT_EQ(f.jobs().row(0).status, kStatusFinish);
        EXPECT_TRUE(fs::exists(f.out("a.rm")));
        ASSERT_EQ(f.warnings.size(), 1u);
        EXPECT_NE(f.warnings[0].find(stored), std::string::npos) << f.warnings[0];
        EXPECT_NE(f.warnings[0].find("using 0"), std::string::npos) << f.warnings[0];
    }
}
