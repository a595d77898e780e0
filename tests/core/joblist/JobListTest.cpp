/*
 * Exercises the job list's adding, measuring, tagging, captioning, refusing, removing and
 * reporting, both on the caller's thread and on a pool of workers. Each fixture builds a JobList
 * from JobListServices whose callbacks read maps the test fills beforehand, so a test decides what
 * a video measures and which tags a file has without real media metadata. Refusals reach the test
 * through the inform callback as messages, and the pump callback lets a test act in the middle of
 * an add. A Recorder set as the list's listener captures the insert, remove and change notices a
 * view would receive, so batching and ordering can be checked.
 */
#include "joblist/JobList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "TestSupport.h"
#include "base/Error.h"
#include "joblist/JobTexts.h"
#include "media/MediaLog.h"
#include "media/TAudioFile2.h"
#include "tags/id3/Id3Tag.h"

namespace fs = std::filesystem;
using namespace varnel;
using varnel::test::TempDir;

namespace {

// The services are given by position: reader, video length, tag reader, inform, converting and
// pump. Each lambda captures this and reads the maps when it is called, so tags or videoSeconds
// set after construction but before an add are the ones seen.
struct Fixture {
    Fixture() { varnel::media::silenceMediaLibraryLogs(); }
    TAudioFile2 reader;
    std::vector<std::string> messages;
    std::map<std::string, double> videoSeconds;
    std::map<std::string, ListTags> tags;
    // Returned by the converting callback; while it is true, remove and clear leave the list
    // alone, as the remove test shows.
    bool converting = false;
    // Counts calls of the pump callback; an add of three files is expected to pump at least three
    // times.
    int pumps = 0;
    JobList list{JobListServices{
        &reader,
        [this](const std::string& path) {
            // count() is checked first so that operator[] never inserts a path; an unknown path
            // measures 0.0 seconds, shown as 00:00:00.
            return videoSeconds.count(path) ? videoSeconds[path] : 0.0;
        },
        [this](const std::string& path) { return tags.count(path) ? tags[path] : ListTags{}; },
        [this](const std::string& text) { messages.push_back(text); },
        [this] { return converting; },
        [this] { ++pumps; },
    }};
};

}  // namespace

// The caption comes from the tag title with the characters a file name cannot hold dropped and
// spaces trimmed: "  AC/DC: Live " loses both slashes and the colon and becomes "ACDC Live".
TEST(JobList, AudioRowsAreMeasuredAndTagged) {
    TempDir dir;
    const fs::path mp3 = dir / "live.mp3";
    varnel::test::ffmpegTone(mp3, 2.0, {"-c:a", "libmp3lame", "-b:a", "128k"});
    const fs::path wav = dir / "plain.wav";
    varnel::test::writeToneWav(wav, 44100, 2, 1.5);

    Fixture f;
    f.tags[mp3.string()] =
        ListTags{"  AC/DC: Live ", "AC/DC", "If You Want Blood", "1978", "loud", "Rock"};
    // This title never shows up: the WAV's record below equals an empty one with only its
    // duration, so tags given for a WAV are not taken.
    f.tags[wav.string()] = ListTags{"never read", "", "", "", "", ""};
    f.list.addFiles({mp3.string(), wav.string(), mp3.string()});

    // No de-duplication: each path given is one row, even when repeated.
    ASSERT_EQ(f.list.count(), 3);  // the same file twice gives two rows
    EXPECT_EQ(f.list.row(0).caption, "ACDC Live");
    // The record keeps the title whole for the tags written from it.
    EXPECT_EQ(f.list.info(0).Title, "AC/DC: Live");
    EXPECT_EQ(f.list.row(0).path, mp3.string());
    EXPECT_EQ(f.list.row(0).time, "00:00:02");
    EXPECT_EQ(f.list.row(0).status, "Unconvert");
    EXPECT_EQ(f.list.info(0).Artist, "AC/DC");
    EXPECT_EQ(f.list.info(0).Year, "1978");
    EXPECT_EQ(f.list.info(0).Album, "If You Want Blood");
    EXPECT_EQ(f.list.info(0).Comment, "loud");
    EXPECT_EQ(f.list.info(0).Artist, "AC/DC");
    EXPECT_EQ(f.list.info(0).Genre, "Rock");
    // Audio durations are in milliseconds; the 60 ms slack allows the MP3's measured length to
    // stray from the 2 s tone.
    EXPECT_NEAR(f.list.info(0).Duration, 2000, 60);

    EXPECT_EQ(f.list.row(1).caption, "plain.wav");
    // The size below shows MB as 2^20 bytes at two decimals: 264,644 / 1,048,576 = 0.2524, printed
    // as "0.25MB".
    EXPECT_EQ(f.list.info(1), (AudioFileinfo{"", "", "", "", "", "", 1500}));
    // 44 header bytes and 1.5 s of 16-bit stereo at 44.1 kHz: 264,644 bytes.
    EXPECT_EQ(f.list.row(1).size, "0.25MB");
    EXPECT_GE(f.pumps, 3);
    EXPECT_TRUE(f.messages.empty());
}

// A file the reader cannot open is refused with a message starting with its file name, and the add
// carries on to the next file.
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
    EXPECT_EQ(f.messages[0].rfind("broken.mp3 this File is not supported.", 0), 0u)
        << f.messages[0];
    // The reader still works after the failure.
    EXPECT_FALSE(f.reader.IsOpen());
}

// Video lengths round to whole seconds with halves going to the even neighbour: 59.5 becomes 60
// and 58.5 becomes 58, in both the time text and Duration.
TEST(JobList, VideoRowsKeepWholeSeconds) {
    TempDir dir;
    const fs::path a = dir / "a.avi";
    const fs::path b = dir / "b.rm";
    const fs::path c = dir / "c.mpg";
    // Empty files are enough here: a video's length comes only from the videoDuration callback,
    // never from its bytes.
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

// An add tells before each file how many of how many are done, counting only
// the files it takes, and ends where it is told to; its rows stay.
TEST(JobList, AnAddReportsItsProgressAndEndsWhenTold) {
    TempDir dir;
    std::vector<std::string> files;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) {
        varnel::test::writeToneWav(dir / name, 22050, 1, 0.2);
        files.push_back((dir / name).string());
    }
    varnel::test::writeFile(dir / "notes.txt", "text");
    // Both paths are checked: notes.txt sits in the folder, yet the total is 4 because only files
    // the add takes are counted.
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "files");
        Fixture f;
        std::vector<std::pair<int, int>> told;
        // Called before each file with the count done so far; returning false ends the add. Trace:
        // (0,4) and (1,4) return true, (2,4) returns false, so two rows stay and the third file is
        // never read.
        f.list.setAddProgress([&](int done, int total) {
            told.emplace_back(done, total);
            return done < 2;
        });
        if (folder) {
            f.list.addFolder(dir.path().string());
        } else {
            f.list.addFiles(files);
        }
        EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}}));
        ASSERT_EQ(f.list.count(), 2);
        EXPECT_EQ(f.list.row(1).caption, "b.wav");
        EXPECT_TRUE(f.messages.empty());
    }
}

// With sub-folders, every row remembers the top folder it came from, and files come in path order:
// a.wav, then b's files, then deeper ones, then those behind a link.
TEST(JobList, AddFolderWithSubFoldersKeepsTheFolderAndFollowsALinkOnce) {
    TempDir dir;
    const fs::path top = dir / "lib";
    fs::create_directories(top / "b" / "deep");
    fs::create_directories(dir / "elsewhere");
    varnel::test::writeToneWav(top / "a.wav", 8000, 1, 0.2);
    varnel::test::writeToneWav(top / "b" / "c.wav", 8000, 1, 0.2);
    varnel::test::writeToneWav(top / "b" / "deep" / "d.wav", 8000, 1, 0.2);
    varnel::test::writeToneWav(dir / "elsewhere" / "e.wav", 8000, 1, 0.2);
    // A link to the folder above would loop; a link to another folder is followed.
    fs::create_directory_symlink(top, top / "b" / "loop");
    // b/loop leads back to top, so following it would list top's files again; that nothing repeats
    // shows each folder is visited once. The linked folder outside top is followed.
    fs::create_directory_symlink(dir / "elsewhere", top / "linked");

    Fixture f;
    f.list.addFolder(top.string(), true);
    std::vector<std::string> paths;
    for (int i = 0; i < f.list.count(); ++i) {
        // Paths relative to top show that a file reached through a link keeps the link's path,
        // linked/e.wav, rather than its target under elsewhere.
        paths.push_back(fs::path(f.list.row(i).path).lexically_relative(top).string());
        EXPECT_EQ(f.list.row(i).addedFrom, top.string());
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"a.wav", "b/c.wav", "b/deep/d.wav", "linked/e.wav"}));

    // A file added alone remembers no folder.
    f.list.addFiles({(top / "a.wav").string()});
    EXPECT_EQ(f.list.row(f.list.count() - 1).addedFrom, "");
}

// Durations are 1 to 4 s, so after rows 1 and 2 go, row 1 having f3's caption and 4000 ms shows
// that its record moved with it.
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

    // While converting, neither a removal of every row nor a clear changes the list.
    f.converting = true;
    f.list.removeSelected([](int) { return true; });
    f.list.clear();
    EXPECT_EQ(f.list.count(), 2);

    f.converting = false;
    // A predicate that picks no row removes nothing.
    f.list.removeSelected([](int) { return false; });
    EXPECT_EQ(f.list.count(), 2);
    f.list.clear();
    EXPECT_EQ(f.list.count(), 0);
}

TEST(JobList, AReaderErrorRefusesItsFileAloneAndTheAddGoesOn) {
    TempDir dir;
    const fs::path good = dir / "good.wav";
    varnel::test::writeToneWav(good, 8000, 1, 1.0);
    const fs::path tagged = dir / "tagged.mp3";
    varnel::test::ffmpegTone(tagged, 1.0, {"-c:a", "libmp3lame"});
    const fs::path odd = dir / "odd.ogg";
    varnel::test::ffmpegTone(odd, 1.0, {"-c:a", "libvorbis"});
    const fs::path video = dir / "clip.avi";
    varnel::test::writeFile(video, "not measured");
    Fixture f;
    // The list is replaced by one whose video length and tag callbacks always throw; converting
    // and pump are left null.
    f.list = JobList{JobListServices{&f.reader,
                                     [](const std::string& path) -> double {
                                         throw varnel::MediaError(path, "the container is damaged");
                                     },
                                     [](const std::string& path) -> ListTags {
                                         if (path.ends_with(".ogg")) {
                                             // Not one of our own errors: it still stays with its
                                             // file.
                                             throw std::length_error("comment length past the end");
                                         }
                                         throw varnel::FileError(path, "tag damaged");
                                     },
                                     [&f](const std::string& text) { f.messages.push_back(text); },
                                     nullptr, nullptr}};
    // Six paths: good.wav twice, a missing video, an MP3 whose tag read throws a FileError, an Ogg
    // whose tag read throws a standard error, and a video whose measurement throws a MediaError.
    // good.wav is listed with no message even though the tag callback throws for every path except
    // Ogg ones, matching the first test's sign that a WAV's tags are not taken.
    f.list.addFiles({good.string(), (dir / "gone.avi").string(), tagged.string(), odd.string(),
                     video.string(), good.string()});
    // Every file that could be read is listed; each one that could not is
    // named once, with what its reader found.
    ASSERT_EQ(f.list.count(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(f.list.row(row).caption, "good.wav");
        EXPECT_EQ(f.list.info(row).Duration, 1000);
    }
    EXPECT_EQ(f.messages,
              (std::vector<std::string>{
                  (dir / "gone.avi: No such file or directory").string(),
                  "tagged.mp3 this File is not supported. (" + tagged.string() + ": tag damaged)",
                  "odd.ogg this File is not supported. (comment length past the end)",
                  "clip.avi this File is not supported. (" + video.string() +
                      ": the container is damaged)"}));
    EXPECT_FALSE(f.reader.IsOpen());
}

// Files that cannot be read are refused before any reading: the test would hang if the list opened
// these FIFOs for reading, since no writer ever opens them.
TEST(JobList, FilesThatCannotBeReadAreNamedWithTheirCause) {
    TempDir dir;
    const fs::path fifo = dir / "pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A link pointing at itself, so resolving it fails with the system's "too many levels of
    // symbolic links" error.
    fs::create_symlink(dir / "loop.mp3", dir / "loop.mp3");
    varnel::test::writeFile(dir / "empty.wav", "");
    ::mkfifo((dir / "pipe.avi").c_str(), 0600);
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"missing.wav", "missing.wav: No such file or directory"},
        {"pipe.wav", "pipe.wav: not a regular file"},
        {"pipe.avi", "pipe.avi: not a regular file"},
        {"loop.mp3", "loop.mp3: Too many levels of symbolic links"},
        {"empty.wav", "empty.wav: the file is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Fixture f;
        f.list.addFiles({(dir / c.file).string()});
        EXPECT_EQ(f.list.count(), 0);
        ASSERT_EQ(f.messages.size(), 1u);
        // Each message is the full path followed by ": " and the cause.
        EXPECT_EQ(f.messages[0], (dir / c.message).string());
    }
}

// Runs the add in an unprivileged process, since root reads a file whatever its mode and would
// never get "Permission denied".
TEST(JobList, UnreadableFileIsNamedWithItsCause) {
    TempDir dir;
    const fs::path wav = dir / "secret.wav";
    varnel::test::writeToneWav(wav, 8000, 1, 1.0);
    fs::permissions(wav, fs::perms::none);
    varnel::test::chownToUnprivileged(dir.path());
    const int result = varnel::test::runUnprivileged([&] {
        Fixture f;
        f.list.addFiles({wav.string()});
        return f.list.count() == 0 && f.messages.size() == 1 &&
                       f.messages[0] == wav.string() + ": Permission denied"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
}

// A title that leaves no usable name falls back to the file name: "." and "..." name no file, and
// " ?*: " is empty once ?, *, : and spaces are gone. A NUL or tab inside a title is dropped and
// the rest kept.
TEST(JobList, TitlesThatCannotNameAFileGiveWayToTheFileName) {
    TempDir dir;
    const fs::path mp3 = dir / "song.mp3";
    varnel::test::ffmpegTone(mp3, 1.0, {"-c:a", "libmp3lame"});
    const struct {
        std::string title;
        std::string caption;
    } cases[] = {
        {".", "song.mp3"},        {"...", "song.mp3"},
        {" ?*: ", "song.mp3"},    {std::string("Intro\0Outro", 11), "IntroOutro"},
        {"Tab\there", "Tabhere"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.tags[mp3.string()] = ListTags{c.title, "", "", "", "", ""};
        f.list.addFiles({mp3.string()});
        ASSERT_EQ(f.list.count(), 1);
        EXPECT_EQ(f.list.row(0).caption, c.caption);
    }
}

namespace {

// A list that measures on several workers, each with its own reader.
struct PoolFixture {
    // Here reader and readTags are null: files are measured by probes that makeProbe builds, one
    // per worker.
    explicit PoolFixture(int workers) : workers(workers) {
        varnel::media::silenceMediaLibraryLogs();
    }
    int workers;
    std::vector<std::string> messages;
    std::map<std::string, double> videoSeconds;
    std::map<std::string, ListTags> tags;
    // Runs on the worker before each tag lookup, so a test can hold one worker back while others
    // go on.
    std::function<void(const std::string&)> beforeTags = [](const std::string&) {};
    std::function<void()> onPump = [] {};
    // Atomic so that it can be counted from whatever thread builds probes; with four workers the
    // pool test expects exactly four.
    std::atomic<int> probesMade{0};
    JobList list{JobListServices{
        .reader = nullptr,
        .videoDuration =
            [this](const std::string& path) {
                const auto it = videoSeconds.find(path);
                return it != videoSeconds.end() ? it->second : 0.0;
            },
        .readTags = nullptr,
        .inform = [this](const std::string& text) { messages.push_back(text); },
        .converting = [] { return false; },
        .pump = [this] { onPump(); },
        .workers = [this] { return workers; },
        .makeProbe =
            [this] {
                ++probesMade;
                // Each probe owns its reader, activated before use, so no reader is shared between
                // workers.
                auto reader = std::make_unique<TAudioFile2>();
                reader->Active(true);
                return WorkerProbe{std::move(reader), [this](const std::string& path) {
                                       beforeTags(path);
                                       const auto it = tags.find(path);
                                       return it != tags.end() ? it->second : ListTags{};
                                   }};
            },
    }};
};

// Records what the list tells a view.
struct Recorder : JobListListener {
    // Each notice is kept as (first, count); rowChanged is stored as (row, 1) so single and ranged
    // changes compare alike.
    std::vector<std::pair<int, int>> inserted;
    std::vector<std::pair<int, int>> removed;
    std::vector<std::pair<int, int>> changed;
    void rowsInserted(int first, int count) override { inserted.emplace_back(first, count); }
    void rowsRemoved(int first, int count) override { removed.emplace_back(first, count); }
    void rowChanged(int row) override { changed.emplace_back(row, 1); }
    void rowsChanged(int first, int count) override { changed.emplace_back(first, count); }
};

}  // namespace

// Files measured at once, some far slower than others, still become rows in
// the order given, and the ones refused are named once each, in that order.
TEST(JobListPool, RowsAndMessagesKeepTheOrderGiven) {
    TempDir dir;
    varnel::test::ffmpegTone(dir / "slow.mp3", 1.0, {"-c:a", "libmp3lame"});
    varnel::test::ffmpegTone(dir / "b.mp3", 2.0, {"-c:a", "libmp3lame"});
    varnel::test::ffmpegTone(dir / "last.mp3", 1.0, {"-c:a", "libmp3lame"});
    varnel::test::writeFile(dir / "broken.mp3", "not audio at all");
    varnel::test::writeFile(dir / "empty.wav", "");
    varnel::test::writeFile(dir / "clip.avi", "a video");
    std::vector<std::string> files;
    std::vector<std::string> captions;
    // Files given no caption are the ones expected to be refused; captions holds the rows
    // expected, in the order given.
    const auto add = [&](const std::string& name, const std::string& caption = "") {
        files.push_back((dir / name).string());
        if (!caption.empty()) {
            captions.push_back(caption);
        }
    };
    add("slow.mp3", "Slow");
    add("gone.wav");
    for (int i = 0; i < 12; ++i) {
        const std::string name = "t" + std::to_string(i) + ".wav";
        // Lengths from 0.5 s in 0.25 s steps, so every listed row has a duration above zero.
        varnel::test::writeToneWav(dir / name, 8000, 1, 0.5 + 0.25 * i);
        add(name, name);
        if (i == 3) {
            add("b.mp3", "Bee");
            add("broken.mp3");
        }
        if (i == 7) {
            add("clip.avi", "clip.avi");
            add("empty.wav");
        }
    }
    add("last.mp3", "last.mp3");

    PoolFixture f(4);
    f.tags[(dir / "slow.mp3").string()] = ListTags{"Slow", "", "", "", "", ""};
    f.tags[(dir / "b.mp3").string()] = ListTags{"Bee", "", "", "", "", ""};
    f.videoSeconds[(dir / "clip.avi").string()] = 59.5;
    // The first file is done only once the last one has been taken up.
    std::mutex mutex;
    std::condition_variable lastSeen;
    bool lastStarted = false;
    bool slowWaited = false;
    f.beforeTags = [&](const std::string& path) {
        std::unique_lock lock(mutex);
        if (path.ends_with("last.mp3")) {
            lastStarted = true;
            lastSeen.notify_all();
        } else if (path.ends_with("slow.mp3")) {
            // slow.mp3's worker waits up to 60 s for last.mp3 to start its tags; if the files were
            // read one after another, last.mp3 could not start and the wait would time out with
            // slowWaited false.
            slowWaited =
                lastSeen.wait_for(lock, std::chrono::seconds(60), [&] { return lastStarted; });
        }
    };
    f.list.addFiles(files);

    // slow.mp3 finished after last.mp3 had started, yet the rows below come in the order given.
    EXPECT_TRUE(slowWaited) << "the files were not measured at once";
    EXPECT_EQ(f.probesMade, 4);
    std::vector<std::string> listed;
    for (int i = 0; i < f.list.count(); ++i) {
        listed.push_back(f.list.row(i).caption);
    }
    EXPECT_EQ(listed, captions);
    for (int i = 0; i < f.list.count(); ++i) {
        EXPECT_EQ(f.list.row(i).status, "Unconvert") << i;
        EXPECT_GT(f.list.info(i).Duration, 0) << i;
    }
    // The 1 s slow.mp3 is first, at 00:00:01.
    EXPECT_EQ(f.list.row(0).time, "00:00:01");
    const auto clip = std::find(listed.begin(), listed.end(), "clip.avi") - listed.begin();
    EXPECT_EQ(f.list.info(static_cast<int>(clip)).Duration, 60);  // whole seconds for a video
    // Three refusals, gone.wav, broken.mp3 and empty.wav, in the order they were given, whichever
    // worker finished first.
    ASSERT_EQ(f.messages.size(), 3u) << ::testing::PrintToString(f.messages);
    EXPECT_EQ(f.messages[0], (dir / "gone.wav: No such file or directory").string());
    EXPECT_EQ(f.messages[1].rfind("broken.mp3 this File is not supported. (", 0), 0u);
    EXPECT_EQ(f.messages[2], (dir / "empty.wav: the file is empty").string());
}

// An add ended midway, by its progress or by a cancel from inside the pump,
// leaves the first rows of the files given, each one whole.
TEST(JobListPool, AnAddEndedMidwayKeepsAPrefixOfWholeRows) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 60; ++i) {
        const fs::path file = dir / ("f" + std::to_string(i) + ".wav");
        // Lengths that differ a lot, so that the workers finish out of turn.
        varnel::test::writeToneWav(file, 8000, 1, i % 5 == 0 ? 6.0 : 0.2);
        files.push_back(file.string());
    }
    for (const bool byProgress : {true, false}) {
        SCOPED_TRACE(byProgress ? "progress says stop" : "cancelled in the pump");
        PoolFixture f(3);
        Recorder recorder;
        f.list.setListener(&recorder);
        if (byProgress) {
            // The add stops once 17 files are done, so exactly 17 rows stay.
            f.list.setAddProgress([](int done, int) { return done < 17; });
        } else {
            f.onPump = [&] {
                // A cancel from the pump ends the add at some point after ten rows; where it ends
                // depends on timing, hence only bounds below.
                if (f.list.count() >= 10) {
                    f.list.cancelAdd();
                }
            };
        }
        f.list.addFiles(files);
        const int rows = f.list.count();
        if (byProgress) {
            EXPECT_EQ(rows, 17);
        } else {
            EXPECT_GE(rows, 10);
            EXPECT_LT(rows, 60);
        }
        // Row i is files[i] with its own duration and size: the kept rows are a gapless prefix of
        // the files, each complete.
        for (int i = 0; i < rows; ++i) {
            EXPECT_EQ(f.list.row(i).path, files[static_cast<std::size_t>(i)]);
            EXPECT_EQ(f.list.row(i).status, "Unconvert");
            EXPECT_EQ(f.list.info(i).Duration, i % 5 == 0 ? 6000 : 200);
            EXPECT_FALSE(f.list.row(i).size.empty());
        }
        // The view was told of exactly those rows.
        int told = 0;
        // Insertions follow one another from row 0 with no gap or overlap, and add up to the rows
        // kept.
        for (const auto& [first, count] : recorder.inserted) {
            EXPECT_EQ(first, told);
            told += count;
        }
        EXPECT_EQ(told, rows);
        EXPECT_TRUE(f.messages.empty());

        // The next add is not ended by the last one's cancel.
        f.onPump = [] {};
        f.list.setAddProgress(nullptr);
        f.list.addFiles({files[0]});
        EXPECT_EQ(f.list.count(), rows + 1);
    }
}

// A view hears of many new rows in a few insertions, each whole, and of rows
// changed or removed together in one change each.
TEST(JobListPool, AViewIsToldOfRowsInBatches) {
    TempDir dir;
    std::vector<std::string> files;
    PoolFixture f(2);
    // 400 videos measured at 1 s each, so the pool does little work and the notice batching
    // dominates.
    for (int i = 0; i < 400; ++i) {
        const fs::path file = dir / ("v" + std::to_string(i) + ".avi");
        varnel::test::writeFile(file, "v");
        files.push_back(file.string());
        f.videoSeconds[file.string()] = 1.0;
    }
    Recorder recorder;
    f.list.setListener(&recorder);
    int shownAtPump = -1;
    bool allToldAtEveryPump = true;
    f.onPump = [&] {
        // Whatever runs in the pump sees every row it could see.
        int told = 0;
        for (const auto& [first, count] : recorder.inserted) {
            told += count;
        }
        // At each pump the insertions told so far must add up to the list's count: no row is
        // present that the view has not heard of.
        allToldAtEveryPump = allToldAtEveryPump && told == f.list.count();
        shownAtPump = told;
    };
    f.list.addFiles(files);
    ASSERT_EQ(f.list.count(), 400);
    EXPECT_TRUE(allToldAtEveryPump);
    EXPECT_GE(shownAtPump, 1);
    ASSERT_FALSE(recorder.inserted.empty());
    // The first row is told alone at once; the later ones come in batches, fewer than 100
    // insertions for 400 rows.
    EXPECT_EQ(recorder.inserted.front(), std::make_pair(0, 1));  // the first row shows at once
    EXPECT_LT(recorder.inserted.size(), 100u);
    int told = 0;
    for (const auto& [first, count] : recorder.inserted) {
        EXPECT_EQ(first, told);
        told += count;
    }
    EXPECT_EQ(told, 400);
    EXPECT_TRUE(recorder.changed.empty());  // rows come whole

    // One change covers the span from the lowest to the highest row: {7, 3, 5} gives (3, 5), rows
    // 3 to 7, though row 4 keeps its status.
    f.list.setStatuses({7, 3, 5}, "Finish");
    EXPECT_EQ(recorder.changed, (std::vector<std::pair<int, int>>{{3, 5}}));
    EXPECT_EQ(f.list.row(5).status, "Finish");
    EXPECT_EQ(f.list.row(4).status, "Unconvert");

    // Removals are told last block first, (10, 290) and then (0, 1), so each first index is still
    // valid when told. 400 − 291 leaves 109 rows; row 0 is files[1], rows 1 to 8 are files[2] to
    // files[9], and row 9 is files[300].
    f.list.removeSelected([](int row) { return row == 0 || (row >= 10 && row < 300); });
    EXPECT_EQ(recorder.removed, (std::vector<std::pair<int, int>>{{10, 290}, {0, 1}}));
    ASSERT_EQ(f.list.count(), 109);
    EXPECT_EQ(f.list.row(0).path, files[1]);
    EXPECT_EQ(f.list.row(9).path, files[300]);
}

// A media file whose header promises a length no file has is listed unmeasured.
TEST(JobList, ImpossibleVideoLengthsAreNotMeasured) {
    // Lengths that are too large, negative, not a number or infinite give Duration 0 while the row
    // is still listed; 2147483 s is large but is kept as it is.
    TempDir dir;
    const struct {
        double seconds;
        std::int32_t duration;
    } cases[] = {
        {1e12, 0}, {-3.0, 0}, {std::nan(""), 0}, {HUGE_VAL, 0}, {2147483.0, 2147483},
    };
    const fs::path clip = dir / "clip.avi";
    varnel::test::writeFile(clip, "a video");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        Fixture f;
        f.videoSeconds[clip.string()] = c.seconds;
        f.list.addFiles({clip.string()});
        ASSERT_EQ(f.list.count(), 1);
        EXPECT_EQ(f.list.info(0).Duration, c.duration);
    }
}

// Tags read by several workers at once each land in their own row.
TEST(JobListPool, TagsReadAtOnceStayWithTheirFiles) {
    // 64 copies of one MP3 made with no ID3v2 tag, each then given its own title with i trailing
    // 'x's, so every tag has its own length.
    TempDir dir;
    const fs::path plain = dir / "plain.mp3";
    varnel::test::ffmpegTone(plain, 0.5, {"-c:a", "libmp3lame", "-id3v2_version", "0"}, 22050, 1);
    std::vector<std::string> files;
    for (int i = 0; i < 64; ++i) {
        const fs::path file = dir / ("f" + std::to_string(i) + ".mp3");
        fs::copy_file(plain, file);
        ID3StructV2 tag;
        tag.Title = "Title " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 'x');
        tag.Artist = "Artist " + std::to_string(i);
        WriteId3Tag(file, tag);
        files.push_back(file.string());
    }
    PoolFixture f(4);
    // The replacing list reads real ID3 tags in each worker's probe; only inform captures the
    // fixture, and its workers callback returns 4 whatever the fixture holds.
    f.list = JobList{JobListServices{
        .reader = nullptr,
        .videoDuration = nullptr,
        .readTags = nullptr,
        .inform = [&f](const std::string& text) { f.messages.push_back(text); },
        .converting = nullptr,
        .pump = nullptr,
        .workers = [] { return 4; },
        .makeProbe =
            [] {
                auto reader = std::make_unique<TAudioFile2>();
                reader->Active(true);
                return WorkerProbe{std::move(reader), [](const std::string& path) {
                                       const ID3StructV2 tag = ReadId3Tag(path);
                                       ListTags tags;
                                       tags.title = tag.Title;
                                       tags.artist = tag.Artist;
                                       return tags;
                                   }};
            },
    }};
    f.list.addFiles(files);
    ASSERT_EQ(f.list.count(), 64);
    for (int i = 0; i < 64; ++i) {
        // Each row's title and artist are those of its own file, though four workers read tags at
        // once.
        EXPECT_EQ(f.list.info(i).Title,
                  "Title " + std::to_string(i) + std::string(static_cast<std::size_t>(i), 'x'));
        EXPECT_EQ(f.list.info(i).Artist, "Artist " + std::to_string(i));
    }
    EXPECT_TRUE(f.messages.empty());
}
