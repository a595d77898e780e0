#include "joblist/JobListKeeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "TestSupport.h"
#include "base/Error.h"
#include "joblist/JobList.h"
#include "joblist/JobListFile.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;
using namespace varnel;
using varnel::test::readFile;
using varnel::test::TempDir;
using varnel::test::writeFile;
using Clock = JobListKeeper::Clock;
using namespace std::chrono_literals;

namespace {

// Rows as the list holds them after adds, a tag edit and a run; their files
// are made in `dir` so that none reads as missing.
std::vector<SavedRow> sampleRows(const TempDir& dir) {
    std::vector<SavedRow> rows;
    const auto add = [&](const std::string& name, JobRow row, AudioFileinfo info) {
        row.path = (dir / name).string();
        writeFile(row.path, "x");
        rows.push_back({std::move(row), std::move(info)});
    };
    AudioFileinfo tagged{"Слово — 言葉", "Björk",        "1997", "Homogenic",
                         "a\nb\tc",      "Électronique", 241000};
    tagged.Track = "3";
    tagged.TrackTotal = "10";
    tagged.Disc = "1";
    tagged.DiscTotal = "2";
    tagged.AlbumArtist = "Björk";
    tagged.Composer = "x\x01y\x7f\xff\xfe";  // bytes that are no UTF-8 at all
    tagged.Several = {{"ARTIST", {"A", "B", "Ç"}}, {"GENRE", {}}};
    tagged.UserTexts = {{"REPLAYGAIN_TRACK_GAIN", "-7.12 dB"}, {"", ""}};
    tagged.Picture =
        CoverPicture{"image/png", "Front",
                     1234,        (dir / "front.png").string(),
                     true,        std::make_shared<const std::string>("picture bytes")};
    add("Слово — 言葉.mp3", {"Слово — 言葉", "", "00:04:01", "3.52MB", kStatusFinish, "/music"},
        tagged);
    add("plain.wav", {"plain.wav", "", "00:00:01", "0.25MB", kStatusUnconvert, ""}, {});
    AudioFileinfo fromTag;
    fromTag.Duration = -1;
    fromTag.Picture = CoverPicture{"image/jpeg", "", 0, (dir / "song.ogg").string(), false, {}};
    add("song.ogg", {"", "", "", "", kStatusFailed, ""}, fromTag);
    add("video.avi", {"video.avi", "", "00:01:00", "0.00MB", kStatusStopped, ""}, {.Duration = 60});
    return rows;
}

// What a row becomes once kept: a picture the user chose is read again from
// its file, and a row converting when the list was written never got its output.
SavedRow kept(SavedRow row) {
    if (row.info.Picture) {
        row.info.Picture->Bytes.reset();
    }
    if (row.row.status == kStatusConverting) {
        row.row.status = kStatusUnconvert;
    }
    return row;
}

std::vector<SavedRow> listed(const JobList& jobs) {
    std::vector<SavedRow> rows;
    for (int i = 0; i < jobs.count(); ++i) {
        rows.push_back({jobs.row(i), jobs.info(i)});
    }
    return rows;
}

std::string withChecksum(std::string body) {
    const std::uint32_t crc = jobListChecksum(body);
    for (int i = 0; i < 4; ++i) {
        body += static_cast<char>((crc >> (8 * i)) & 0xff);
    }
    return body;
}

void putU32At(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

void expectErrorNaming(const fs::path& file, const std::function<void()>& action) {
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

struct Keeping {
    Keeping() { fs::create_directories(file.parent_path()); }
    TempDir dir;
    fs::path file = dir / "state" / "joblist";
    JobList jobs{JobListServices{}};
    JobListKeeper keeper{jobs, file};
};

}  // namespace

// Rows written and read back are the rows that were listed: texts in any
// script or none, empty fields, several values of a field, the record whole.
TEST(JobListKeeper, KeptRowsComeBackAsTheyWere) {
    Keeping k;
    std::vector<SavedRow> rows = sampleRows(k.dir);
    rows[1].row.status = kStatusConverting;
    std::vector<JobRow> jobRows;
    std::vector<AudioFileinfo> infos;
    for (const SavedRow& row : rows) {
        jobRows.push_back(row.row);
        infos.push_back(row.info);
    }
    k.jobs.restoreRows(jobRows, infos);
    // A row still being measured has no path yet and is not kept.
    k.jobs.restoreRows({JobRow{"half made"}}, {AudioFileinfo{}});
    k.keeper.changed();
    ASSERT_TRUE(k.keeper.tick(Clock::now()));
    k.keeper.waitForWrite();
    varnel::test::saveFuzzSeed("fuzz_joblist", k.file);

    JobList again{JobListServices{}};
    JobListKeeper restored(again, k.file);
    EXPECT_EQ(restored.restore(), std::nullopt);
    std::vector<SavedRow> wanted;
    for (const SavedRow& row : rows) {
        wanted.push_back(kept(row));
    }
    EXPECT_EQ(listed(again), wanted);
    EXPECT_EQ(again.row(1).status, kStatusUnconvert);
    EXPECT_EQ(again.info(0).Picture->From, (k.dir / "front.png").string());
    // The bytes as the format has them, read again the same.
    const std::string bytes = readFile(k.file);
    EXPECT_EQ(bytes.substr(0, 12), std::string("VARNELJL\x01\0\0\0", 12));
    EXPECT_EQ(encodeJobList(decodeJobList(bytes, k.file), k.file), bytes);
    EXPECT_FALSE(restored.dirty());

    // An empty list is kept as one, and restored rows go after those listed.
    JobList empty{JobListServices{}};
    JobListKeeper none(empty, k.file);
    none.changed();
    none.flush(Clock::now());
    EXPECT_EQ(decodeJobList(readFile(k.file), k.file).size(), 0u);
}

// A kept row whose file has gone reads "Missing"; one marked so whose file
// is back reads "Unconvert", in the restore and before a run.
TEST(JobListKeeper, ARowWhoseFileHasGoneReadsMissing) {
    Keeping k;
    std::vector<SavedRow> rows = sampleRows(k.dir);
    rows[2].row.status = kStatusMissing;
    writeFile(k.file, encodeJobList(rows, k.file));
    fs::remove(rows[0].row.path);
    fs::remove(rows[3].row.path);

    k.jobs.restoreRows({JobRow{"first", "/listed/before.wav", "", "", kStatusFinish}},
                       {AudioFileinfo{}});
    EXPECT_EQ(k.keeper.restore(), std::nullopt);
    ASSERT_EQ(k.jobs.count(), 5);
    std::vector<std::string> statuses;
    for (int i = 0; i < k.jobs.count(); ++i) {
        statuses.push_back(k.jobs.row(i).status);
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{kStatusFinish, kStatusMissing, kStatusUnconvert,
                                                  kStatusUnconvert, kStatusMissing}));
    EXPECT_EQ(k.jobs.info(1).Title, rows[0].info.Title);

    writeFile(rows[3].row.path, "back");
    recheckMissingRows(k.jobs);
    EXPECT_EQ(k.jobs.row(4).status, kStatusUnconvert);
    EXPECT_EQ(k.jobs.row(1).status, kStatusMissing);
}

// A file that is not what the writer makes gives no rows and one message
// naming the file and the cause; it is put aside, never written over.
TEST(JobListKeeper, AHostileFileGivesAnEmptyListAndAMessage) {
    TempDir source;
    std::vector<SavedRow> all = sampleRows(source);
    const std::vector<SavedRow> rows = {all[1], all[3]};
    const std::string good = encodeJobList(rows, "joblist");
    ASSERT_EQ(decodeJobList(good, "joblist").size(), 2u);
    const std::string body = good.substr(0, good.size() - 4);

    struct Case {
        std::string name;
        std::string bytes;
        std::string cause;
    };
    std::vector<Case> cases;
    for (std::size_t size = 0; size < good.size(); ++size) {
        cases.push_back({"cut at " + std::to_string(size), good.substr(0, size),
                         size == 0   ? "the file is empty"
                         : size < 20 ? "cut short"
                                     : "checksum does not match"});
    }
    std::string huge = body;
    putU32At(huge, 12, 0xffffffffu);
    cases.push_back({"huge row count", withChecksum(huge),
                     "a row count 4294967295 at byte 12 needs more bytes than the file has"});
    std::string manyRows = body;
    putU32At(manyRows, 12, 3);
    cases.push_back({"more rows than there are", withChecksum(manyRows), "cut short"});
    std::string longText = body;
    putU32At(longText, 16, 0xfffffff0u);
    cases.push_back({"huge text", withChecksum(longText), "a text of 4294967280 bytes at byte 16"});
    std::string pastEnd = body;
    putU32At(pastEnd, 16, 100000);
    cases.push_back({"text past the end", withChecksum(pastEnd), "cut short"});
    std::string version = body;
    putU32At(version, 8, 2);
    cases.push_back(
        {"newer version", withChecksum(version), "format 2, this version reads format 1"});
    std::string magic = good;
    magic[0] = 'W';
    cases.push_back({"wrong magic", magic, "not a job list saved by Varnel"});
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x20;
    cases.push_back({"a changed byte", flipped, "checksum does not match"});
    cases.push_back(
        {"bytes after the last row", withChecksum(body + "more"), "4 bytes after the last row"});
    cases.push_back({"text garbage", "[Main]\nPath=/x\n", "not a job list saved by Varnel"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Keeping k;
        writeFile(k.file, c.bytes);
        k.jobs.restoreRows({JobRow{"listed", "/listed.wav"}}, {AudioFileinfo{}});
        std::optional<std::string> message;
        ASSERT_NO_THROW(message = k.keeper.restore());
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->rfind("Cannot read the saved job list " + k.file.string() + ": ", 0), 0u)
            << *message;
        EXPECT_NE(message->find(c.cause), std::string::npos) << *message;
        EXPECT_NE(message->find("put aside as " + k.keeper.asideFile().string()), std::string::npos)
            << *message;
        EXPECT_EQ(k.jobs.count(), 1);
        EXPECT_FALSE(fs::exists(k.file));
        EXPECT_EQ(readFile(k.keeper.asideFile()), c.bytes);
    }
}

// Changes are written a second after the last write at the earliest, never
// more often; nothing is written without a change, or at all while off.
TEST(JobListKeeper, TheListIsWrittenAtMostOnceASecond) {
    Keeping k;
    const Clock::time_point t0 = Clock::now();
    struct Step {
        Clock::duration at;
        bool change;
        bool written;
        std::optional<Clock::duration> due;  // after the step
    };
    const Step steps[] = {
        {0ms, false, false, std::nullopt},  // nothing changed yet
        {10ms, true, true, std::nullopt},   // the first change is written at once
        {200ms, true, false, 810ms},         {999ms, false, false, 11ms},
        {1010ms, false, true, std::nullopt}, {1500ms, false, false, std::nullopt},
        {1600ms, true, false, 410ms},        {2010ms, true, true, std::nullopt},
        {5000ms, true, true, std::nullopt},  // a change after a long quiet time at once
    };
    int rows = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(step.at).count());
        if (step.change) {
            k.jobs.restoreRows({JobRow{"r", "/r" + std::to_string(++rows) + ".wav"}},
                               {AudioFileinfo{}});
            k.keeper.changed();
        }
        EXPECT_EQ(k.keeper.tick(t0 + step.at), step.written);
        if (step.written) {
            // Looked at again soon while the file is being written.
            EXPECT_EQ(k.keeper.dueIn(t0 + step.at), std::optional<Clock::duration>(100ms));
            k.keeper.waitForWrite();
        }
        EXPECT_EQ(k.keeper.dueIn(t0 + step.at), step.due);
        if (step.written) {
            EXPECT_EQ(static_cast<int>(decodeJobList(readFile(k.file), k.file).size()), rows);
        }
    }

    // Close writes what changed at once; off removes the file and writes no more.
    k.jobs.restoreRows({JobRow{"r", "/last.wav"}}, {AudioFileinfo{}});
    k.keeper.changed();
    k.keeper.flush(t0 + 5100ms);
    EXPECT_EQ(decodeJobList(readFile(k.file), k.file).size(), 6u);
    k.keeper.setEnabled(false);
    EXPECT_FALSE(fs::exists(k.file));
    k.keeper.changed();
    EXPECT_FALSE(k.keeper.tick(t0 + 10s));
    k.keeper.flush(t0 + 10s);
    EXPECT_FALSE(fs::exists(k.file));
    JobList other{JobListServices{}};
    JobListKeeper off(other, k.file);
    off.setEnabled(false);
    writeFile(k.file, encodeJobList(listed(k.jobs), k.file));
    EXPECT_EQ(off.restore(), std::nullopt);
    EXPECT_EQ(other.count(), 0);
    // On again: the list is written at the next tick.
    k.keeper.setEnabled(true);
    EXPECT_TRUE(k.keeper.tick(t0 + 10s));
    k.keeper.waitForWrite();
    EXPECT_EQ(decodeJobList(readFile(k.file), k.file).size(), 6u);
}

// A list that cannot be written raises an error naming the file and stays
// marked as changed; a file that cannot be put aside is not written over.
TEST(JobListKeeper, FailuresNameTheFileAndLoseNothing) {
    TempDir dir;
    writeFile(dir / "blocked", "a file where the folder should be");
    JobList jobs{JobListServices{}};
    jobs.restoreRows({JobRow{"r", "/r.wav"}}, {AudioFileinfo{}});
    JobListKeeper keeper(jobs, dir / "blocked" / "joblist");
    keeper.changed();
    expectErrorNaming(dir / "blocked" / "joblist", [&] { keeper.tick(Clock::now()); });
    EXPECT_TRUE(keeper.dirty());

    // A write that fails where it runs is told at the next look, and the
    // list is written again with the next one.
    fs::create_directories(dir / "taken" / "joblist" / "x");
    JobListKeeper late(jobs, dir / "taken" / "joblist");
    late.changed();
    ASSERT_TRUE(late.tick(Clock::now()));
    EXPECT_FALSE(late.dirty());
    expectErrorNaming(dir / "taken" / "joblist", [&] { late.waitForWrite(); });
    EXPECT_TRUE(late.dirty());
    EXPECT_FALSE(late.writing());

    // A folder in the list file's place cannot be put aside over a folder.
    fs::create_directories(dir / "state" / "joblist");
    fs::create_directories(dir / "state" / "joblist.bad" / "full");
    JobListKeeper stuck(jobs, dir / "state" / "joblist");
    const std::optional<std::string> message = stuck.restore();
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("not a regular file"), std::string::npos) << *message;
    EXPECT_NE(message->find("not kept until the next start"), std::string::npos) << *message;
    EXPECT_FALSE(stuck.enabled());
    stuck.changed();
    stuck.flush(Clock::now());
    EXPECT_TRUE(fs::is_directory(dir / "state" / "joblist"));
}
