#include "joblist/JobList.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "base/Error.h"
#include "joblist/JobTexts.h"
#include "media/MediaLog.h"
#include "media/TAudioFile2.h"

namespace fs = std::filesystem;
using namespace varnel;
using varnel::test::TempDir;

namespace {

struct Fixture {
    Fixture() { varnel::media::silenceMediaLibraryLogs(); }
    TAudioFile2 reader;
    std::vector<std::string> messages;
    std::map<std::string, double> videoSeconds;
    std::map<std::string, ListTags> tags;
    bool converting = false;
    int pumps = 0;
    JobList list{JobListServices{
        &reader,
        [this](const std::string& path) {
            return videoSeconds.count(path) ? videoSeconds[path] : 0.0;
        },
        [this](const std::string& path) { return tags.count(path) ? tags[path] : ListTags{}; },
        [this](const std::string& text) { messages.push_back(text); },
        [this] { return converting; },
        [this] { ++pumps; },
    }};
};

}  // namespace

TEST(JobList, AudioRowsAreMeasuredAndTagged) {
    TempDir dir;
    const fs::path mp3 = dir / "live.mp3";
    varnel::test::ffmpegTone(mp3, 2.0, {"-c:a", "libmp3lame", "-b:a", "128k"});
    const fs::path wav = dir / "plain.wav";
    varnel::test::writeToneWav(wav, 44100, 2, 1.5);

    Fixture f;
    f.tags[mp3.string()] =
        ListTags{"  AC/DC: Live ", "AC/DC", "If You Want Blood", "1978", "loud", "Rock"};
    f.tags[wav.string()] = ListTags{"never read", "", "", "", "", ""};
    f.list.addFiles({mp3.string(), wav.string(), mp3.string()});

    ASSERT_EQ(f.list.count(), 3);  // the same file twice gives two rows
    EXPECT_EQ(f.list.row(0).caption, "ACDC Live");
    // The record keeps the title whole for the tags written from it.
    EXPECT_EQ(f.list.info(0).Title, "AC/DC: Live");
    EXPECT_EQ(f.list.row(0).path, mp3.string());
    EXPECT_EQ(f.list.row(0).time, "00:00:02");
    EXPECT_EQ(f.list.row(0).status, "Unconvert");
    EXPECT_EQ(f.list.info(0).Artist, "AC/DC");
    EXPECT_EQ(f.list.info(0).Year, "1978");
    EXPECT_EQ(f.list.info(0).Genre, "Rock");
    EXPECT_NEAR(f.list.info(0).Duration, 2000, 60);

    EXPECT_EQ(f.list.row(1).caption, "plain.wav");
    EXPECT_EQ(f.list.info(1), (AudioFileinfo{"", "", "", "", "", "", 1500}));
    EXPECT_EQ(f.list.row(1).size, sizeText(fs::file_size(wav)));
    EXPECT_GE(f.pumps, 3);
    EXPECT_TRUE(f.messages.empty());
}

TEST(JobList, UnsupportedAudioIsSkippedWithAMessage) {
    TempDir dir;
    const fs::path bad = dir / "broken.mp3";
    varnel::test::writeFile(bad, "not audio at all");
    const fs::path good = dir / "good.wav";
    varnel::test::writeToneWav(good, 8000, 1, 1.0);

    Fixture f;
    f.list.addFiles({bad.string(), good.string()});
    ASSERT_EQ(f.list.count(), 1);
    EXPECT_EQ(f.list.row(0).caption, "good.wav");
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0], "broken.mp3 this File is not supported.");
    // The reader still works after the failure.
    EXPECT_FALSE(f.reader.IsOpen());
}

TEST(JobList, VideoRowsKeepWholeSeconds) {
    TempDir dir;
    const fs::path a = dir / "a.avi";
    const fs::path b = dir / "b.rm";
    const fs::path c = dir / "c.mpg";
    for (const auto& p : {a, b, c}) {
        varnel::test::writeFile(p, "");
    }
    Fixture f;
    f.videoSeconds = {{a.string(), 59.5}, {b.string(), 58.5}};
    f.list.addFiles({a.string(), b.string(), c.string()});
    ASSERT_EQ(f.list.count(), 3);
    EXPECT_EQ(f.list.row(0).time, "00:01:00");
    EXPECT_EQ(f.list.info(0).Duration, 60);
    EXPECT_EQ(f.list.row(1).time, "00:00:58");
    EXPECT_EQ(f.list.info(1).Duration, 58);
    // A file the component cannot measure is still listed, at 00:00:00.
    EXPECT_EQ(f.list.row(2).time, "00:00:00");
    EXPECT_EQ(f.list.row(2).size, "0.00MB");
    EXPECT_EQ(f.list.row(0).caption, "a.avi");
}

TEST(JobList, AddFolderTakesOnlyItsExtensions) {
    TempDir dir;
    varnel::test::ffmpegTone(dir / "a.MP3", 1.0, {"-c:a", "libmp3lame"});
    varnel::test::writeToneWav(dir / "b.raw", 44100, 2, 1.0);
    varnel::test::writeFile(dir / "c.txt", "text");
    fs::create_directory(dir / "sub");
    varnel::test::writeToneWav(dir / "sub" / "d.wav", 44100, 2, 1.0);

    Fixture f;
    f.list.addFolder(dir.path().string());
    ASSERT_EQ(f.list.count(), 1);
    EXPECT_EQ(f.list.row(0).caption, "a.MP3");
    EXPECT_TRUE(f.messages.empty());
}

TEST(JobList, RemoveAndClearKeepRowsAndRecordsPaired) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        const fs::path p = dir / ("f" + std::to_string(i) + ".wav");
        varnel::test::writeToneWav(p, 8000, 1, 1.0 + i);
        files.push_back(p.string());
    }
    Fixture f;
    f.list.addFiles(files);
    f.list.removeSelected([](int row) { return row == 1 || row == 2; });
    ASSERT_EQ(f.list.count(), 2);
    EXPECT_EQ(f.list.row(1).caption, "f3.wav");
    EXPECT_EQ(f.list.info(1).Duration, 4000);

    f.converting = true;
    f.list.removeSelected([](int) { return true; });
    f.list.clear();
    EXPECT_EQ(f.list.count(), 2);

    f.converting = false;
    f.list.removeSelected([](int) { return false; });
    EXPECT_EQ(f.list.count(), 2);
    f.list.clear();
    EXPECT_EQ(f.list.count(), 0);
}

TEST(JobList, ErrorsEndTheAddAndKeepEarlierRows) {
    TempDir dir;
    const fs::path good = dir / "good.wav";
    varnel::test::writeToneWav(good, 8000, 1, 1.0);
    Fixture f;
    // A video file that vanished before it could be measured for its size.
    EXPECT_THROW(f.list.addFiles({good.string(), (dir / "gone.avi").string(), good.string()}),
                 varnel::Error);
    ASSERT_EQ(f.list.count(), 1);
    EXPECT_EQ(f.list.row(0).caption, "good.wav");
}
