// Batches with several rows converting at once: every promise of the
// one-row-at-a-time run holds for each row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <set>
#include <string_view>

#include "ConvertFixture.h"
#include "joblist/JobTexts.h"
#include "settings/MemorySettingsStore.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

double seconds(const fs::path& file) {
    auto fields = probe(file);
    return fields.count("format_duration") != 0 ? std::stod(fields["format_duration"]) : -1.0;
}

bool emptyOrMissing(const fs::path& folder) {
    return !fs::exists(folder) || fs::is_empty(folder);
}

// A tag by its name in any case: Ogg keeps "TITLE", ID3 "title".
std::string tag(const fs::path& file, const std::string& name) {
    for (const auto& [key, value] : probe(file)) {
        std::string lower = key;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower == "tag:" + name) {
            return value;
        }
    }
    return "";
}

// A row's working folder in a run's folder: its sound track is being rendered or converted.
bool rowFolderExists(const fs::path& temp) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        if (it.depth() == 1 && it->is_directory()) {
            return true;
        }
    }
    return false;
}

// A tone with an ID3 title, so that its row is captioned by that title.
fs::path titledMp3(const fs::path& file, double length, const std::string& title,
                   const std::string& artist = "") {
    fs::create_directories(file.parent_path());
    ffmpegTone(file, length,
               {"-c:a", "libmp3lame", "-id3v2_version", "3", "-metadata", "title=" + title,
                "-metadata", "artist=" + artist});
    return file;
}

// Settings whose file cannot be read while `busy` rows convert, as when the
// program holds all the files it may open.
class CrowdedSettings : public MemorySettingsStore {
public:
    CrowdedSettings(const JobList** jobs, int busy) : jobs_(jobs), busy_(busy) {}
    std::string location() const override { return "/home/u/Varnel.ini"; }

    std::string text() const override {
        refuseWhenCrowded();
        return MemorySettingsStore::text();
    }

protected:
    std::optional<std::string> value(std::string_view section,
                                     std::string_view key) const override {
        refuseWhenCrowded();
        return MemorySettingsStore::value(section, key);
    }

private:
    void refuseWhenCrowded() const {
        if (*jobs_ != nullptr) {
            int converting = 0;
            for (int row = 0; row < (*jobs_)->count(); ++row) {
                converting += (*jobs_)->row(row).status == kStatusConverting;
            }
            if (converting >= busy_) {
                throw FileError(location(), "Too many open files");
            }
        }
    }

    const JobList** jobs_;
    int busy_;
};

}  // namespace

TEST(ParallelRun, RowsOfOneTitleAreNamedInRowOrderWhicheverFinishesFirst) {
    TempDir sources;
    // The first row is the long one: the second finishes first, yet takes the second name.
    const fs::path first = titledMp3(sources / "a" / "x.mp3", 6.0, "Song", "First");
    const fs::path second = titledMp3(sources / "b" / "y.mp3", 1.0, "Song", "Second");
    ConvertFixture f;
    f.jobs().addFiles({first.string(), second.string()});
    f.converter().setJobs(2);
    f.convertTo(kFormatMp3);

    EXPECT_EQ(entriesOf(f.dir / "out"), (std::vector<std::string>{"Song.mp3", "Song_1.mp3"}));
    EXPECT_NEAR(seconds(f.out("Song.mp3")), 6.0, 0.1);
    EXPECT_NEAR(seconds(f.out("Song_1.mp3")), 1.0, 0.1);
    // Each output carries its own row's tags.
    EXPECT_EQ(tag(f.out("Song.mp3"), "artist"), "First");
    EXPECT_EQ(tag(f.out("Song_1.mp3"), "artist"), "Second");
    EXPECT_EQ(f.jobs().row(0).status, "Finish");
    EXPECT_EQ(f.jobs().row(1).status, "Finish");
    EXPECT_FALSE(f.converter().converting());
    EXPECT_EQ(f.progress.back(), 0);
}

TEST(ParallelRun, VideoAndAudioRowsOfOneTitleRenderAndNameApart) {
    TempDir sources;
    // Two videos of one file name in two folders and an audio file of the same
    // title: their sound tracks are rendered at once and must not meet.
    fs::create_directories(sources / "a");
    fs::create_directories(sources / "b");
    ffmpegVideo(sources / "a" / "Song.avi", 2.0, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    ffmpegVideo(sources / "b" / "Song.avi", 4.0, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    writeToneWav(sources / "Song.wav", 22050, 1, 1.0);
    ConvertFixture f;
    f.jobs().addFiles({(sources / "a" / "Song.avi").string(), (sources / "b" / "Song.avi").string(),
                       (sources / "Song.wav").string()});
    ASSERT_EQ(f.jobs().count(), 3) << f.messages[0];
    f.converter().setJobs(3);
    // While the videos render, their tracks lie in the run's folder under names of their own.
    std::set<std::string> rendered;
    f.onPump = [&] {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(f.temp(), ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() == ".wav") {
                rendered.insert(it->path().string());
            }
        }
    };
    f.convertTo(kFormatMp3);

    EXPECT_EQ(rendered.size(), 2u);
    EXPECT_NEAR(seconds(f.out("Song.mp3")), 2.0, 0.2);
    EXPECT_NEAR(seconds(f.out("Song_1.mp3")), 4.0, 0.2);
    EXPECT_NEAR(seconds(f.out("Song_2.mp3")), 1.0, 0.1);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(f.jobs().row(row).status, "Finish") << row;
    }
    EXPECT_TRUE(emptyOrMissing(f.temp()));
}

TEST(ParallelRun, StopEndsEveryRunningRowAsStopDoes) {
    TempDir sources;
    ConvertFixture f;
    for (const char* name : {"a", "b", "c"}) {
        f.jobs().addFiles({titledMp3(sources / (std::string(name) + ".mp3"), 30.0, name).string()});
    }
    f.converter().setJobs(2);
    // Stop once both rows are under way and some sound is written.
    int stoppedAt = -1;
    f.onProgress = [&](int value) {
        if (stoppedAt < 0 && value > 0 && f.jobs().row(0).status == kStatusConverting &&
            f.jobs().row(1).status == kStatusConverting) {
            stoppedAt = value;
            f.converter().StopConverting();
        }
    };
    f.convertTo(kFormatOgg);

    ASSERT_GT(stoppedAt, 0);
    // Both rows end as a stopped row does: "Stopped", a shorter output, tagged.
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        const fs::path output = f.out(std::string(name) + ".ogg");
        ASSERT_TRUE(fs::exists(output));
        EXPECT_LT(seconds(output), 25.0);
        EXPECT_EQ(tag(output, "title"), name);
    }
    EXPECT_EQ(f.jobs().row(0).status, "Stopped");
    EXPECT_EQ(f.jobs().row(1).status, "Stopped");
    EXPECT_EQ(f.jobs().row(2).status, "Unconvert");
    EXPECT_FALSE(fs::exists(f.out("c.ogg")));
    EXPECT_FALSE(f.converter().converting());
    EXPECT_EQ(f.progress.back(), 0);
    EXPECT_TRUE(emptyOrMissing(f.temp()));
}

// An error of the run itself, outside any row (here the progress display),
// ends the run; the rows that were running still end with a final status.
TEST(ParallelRun, AnErrorOutsideTheRowsStillEndsEveryRow) {
    TempDir sources;
    ConvertFixture f;
    for (const char* name : {"a", "b", "c"}) {
        f.jobs().addFiles({titledMp3(sources / (std::string(name) + ".mp3"), 30.0, name).string()});
    }
    f.converter().setJobs(2);
    bool thrown = false;
    f.onProgress = [&](int value) {
        if (!thrown && value > 0 && f.jobs().row(0).status == kStatusConverting &&
            f.jobs().row(1).status == kStatusConverting) {
            thrown = true;
            throw std::runtime_error("the display is gone");
        }
    };
    EXPECT_THROW(f.convertTo(kFormatOgg), std::runtime_error);
    ASSERT_TRUE(thrown);
    // Stopped as a Stop stops them, with what was written so far.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(f.jobs().row(row).status, kStatusStopped) << row;
    }
    EXPECT_EQ(f.jobs().row(2).status, kStatusUnconvert);
    EXPECT_FALSE(f.converter().running());
    EXPECT_TRUE(emptyOrMissing(f.temp()));
}

TEST(ParallelRun, AFailedRowEndsTheRunOrIsListedWhenGoingOn) {
    TempDir sources;
    // A video that renders while the row beside it fails at its very end.
    ffmpegVideo(sources / "clip.avi", 20.0, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    const fs::path bad = titledMp3(sources / "bad.mp3", 1.0, "Bad");
    const fs::path good = titledMp3(sources / "good.mp3", 1.0, "Good");
    for (const bool keepGoing : {false, true}) {
        SCOPED_TRACE(keepGoing ? "keep going" : "stop at the failure");
        ConvertFixture f;
        f.jobs().addFiles({(sources / "clip.avi").string(), bad.string(), good.string()});
        f.converter().setJobs(2);
        f.converter().setKeepGoing(keepGoing);
        // The failing row's output is complete and tagged; it fails as it is published.
        // Runs on the failing row's own thread: it looks only at files.
        bool videoStarted = false;
        f.converter().setBeforePublish([&](const std::string& file) {
            if (fs::path(file).filename() == "Bad.mp3") {
                videoStarted = rowFolderExists(f.temp()) && !fs::exists(f.out("clip.mp3"));
                throw FileError(file, "no room left");
            }
        });
        std::optional<ConversionError> error;
        try {
            f.convertTo(kFormatMp3);
        } catch (const ConversionError& e) {
            error = e;
        }
        EXPECT_TRUE(videoStarted);
        EXPECT_EQ(f.jobs().row(1).status, kStatusFailed);
        // Nothing under the failed row's name, not even a temporary.
        EXPECT_FALSE(fs::exists(f.out("Bad.mp3")));
        // The row running beside it was not cut short.
        EXPECT_EQ(f.jobs().row(0).status, "Finish");
        EXPECT_NEAR(seconds(f.out("clip.mp3")), 20.0, 0.2);
        if (keepGoing) {
            EXPECT_FALSE(error);
            ASSERT_EQ(f.converter().failures().size(), 1u);
            EXPECT_EQ(f.converter().failures()[0].row(), 1);
            EXPECT_EQ(f.jobs().row(2).status, "Finish");
            EXPECT_TRUE(fs::exists(f.out("Good.mp3")));
            EXPECT_EQ(entriesOf(f.dir / "out"), (std::vector<std::string>{"Good.mp3", "clip.mp3"}));
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->row(), 1);
            EXPECT_NE(std::string(error->what()).find("no room left"), std::string::npos)
                << error->what();
            EXPECT_EQ(f.jobs().row(2).status, "Unconvert");
            EXPECT_EQ(entriesOf(f.dir / "out"), (std::vector<std::string>{"clip.mp3"}));
        }
        EXPECT_FALSE(f.converter().converting());
        EXPECT_EQ(f.progress.back(), 0);
        EXPECT_TRUE(emptyOrMissing(f.temp()));
    }
}

TEST(ParallelRun, RowsFailingSideBySideAreAllTold) {
    TempDir sources;
    ConvertFixture f;
    for (const char* name : {"a", "b", "c"}) {
        f.jobs().addFiles({titledMp3(sources / (std::string(name) + ".mp3"), 1.0, name).string()});
    }
    f.converter().setJobs(2);
    f.converter().setBeforePublish([](const std::string& file) { throw FileError(file, "full"); });
    try {
        f.convertTo(kFormatWav);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.row(), 0);
    }
    // The row beside it failed too and is listed; the third never started.
    ASSERT_EQ(f.converter().failures().size(), 1u);
    EXPECT_EQ(f.converter().failures()[0].row(), 1);
    EXPECT_EQ(f.jobs().row(1).status, kStatusFailed);
    EXPECT_EQ(f.jobs().row(2).status, "Unconvert");
    EXPECT_TRUE(emptyOrMissing(f.dir / "out"));
}

TEST(ParallelRun, OutputsEqualThoseOfOneRowAtATime) {
    TempDir sources;
    const std::vector<std::string> files = {
        titledMp3(sources / "a.mp3", 3.0, "Alpha", "Band").string(),
        titledMp3(sources / "b.mp3", 2.0, "Alpha", "Other").string(),
        (sources / "c.wav").string(),
        (sources / "d.avi").string(),
    };
    writeToneWav(files[2], 22050, 1, 2.5);
    ffmpegVideo(files[3], 2.0, {"-c:v", "mpeg4", "-c:a", "libmp3lame"});
    // Fades and a stored setting out of range, which is told once for the run.
    const std::string ini = "[Fade]\nIn=1\nOut=1\nIntime=1\nOuttime=1\n[mp3]\nbitrate=99\n";
    for (int format : {kFormatMp3, kFormatWav, kFormatOgg, kFormatRm}) {
        SCOPED_TRACE(format);
        ConvertFixture one(ini);
        ConvertFixture two(ini);
        for (ConvertFixture* f : {&one, &two}) {
            f->jobs().addFiles(files);
            ASSERT_EQ(f->jobs().count(), 4);
        }
        one.converter().setJobs(1);
        two.converter().setJobs(2);
        one.convertTo(format);
        two.convertTo(format);

        EXPECT_EQ(entriesOf(one.dir / "out"), entriesOf(two.dir / "out"));
        for (const std::string& name : entriesOf(one.dir / "out")) {
            SCOPED_TRACE(name);
            // The same sound, fades included, sample for sample.
            EXPECT_TRUE(decodeWithFfmpeg(one.out(name)) == decodeWithFfmpeg(two.out(name)));
            EXPECT_EQ(tag(one.out(name), "title"), tag(two.out(name), "title"));
            EXPECT_EQ(tag(one.out(name), "artist"), tag(two.out(name), "artist"));
        }
        EXPECT_EQ(entriesOf(one.dir / "out").size(), 4u);
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(one.jobs().row(row), two.jobs().row(row));
        }
        EXPECT_EQ(one.warnings, two.warnings);
        if (format == kFormatMp3) {
            EXPECT_EQ(two.warnings.size(), 1u);
        }
        EXPECT_TRUE(emptyOrMissing(two.temp()));
    }
}

TEST(ParallelRun, ProgressCoversTheWholeBatch) {
    TempDir sources;
    ConvertFixture f;
    for (const char* name : {"a", "b", "c", "d"}) {
        f.jobs().addFiles({titledMp3(sources / (std::string(name) + ".mp3"), 3.0, name).string()});
    }
    f.converter().setJobs(2);
    f.convertTo(kFormatWav);
    // It only grows while the batch runs, passes the half once two rows are
    // done, and ends with the empty bar.
    ASSERT_GE(f.progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(f.progress.begin(), f.progress.end() - 1));
    EXPECT_GE(*(f.progress.end() - 2), 9900);
    EXPECT_EQ(f.progress.back(), 0);
}

TEST(ParallelRun, RowsWaitForALaneThatCannotBeSetUpBesideTheBusyOnes) {
    TempDir sources;
    const JobList* jobs = nullptr;
    ConvertFixture f(std::make_unique<CrowdedSettings>(&jobs, 2));
    for (const char* name : {"a", "b", "c", "d"}) {
        f.jobs().addFiles({titledMp3(sources / (std::string(name) + ".mp3"), 4.0, name).string()});
    }
    ASSERT_EQ(f.jobs().count(), 4);
    jobs = &f.jobs();
    f.converter().setJobs(4);
    int mostAtOnce = 0;
    f.onPump = [&] {
        int converting = 0;
        for (int row = 0; row < f.jobs().count(); ++row) {
            converting += f.jobs().row(row).status == kStatusConverting;
        }
        mostAtOnce = std::max(mostAtOnce, converting);
    };
    f.convertTo(kFormatOgg);

    // A third lane could not read the settings: two rows at a time, none cut short.
    EXPECT_EQ(mostAtOnce, 2);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(f.jobs().row(row).status, "Finish") << row;
    }
    EXPECT_EQ(entriesOf(f.dir / "out"),
              (std::vector<std::string>{"a.ogg", "b.ogg", "c.ogg", "d.ogg"}));
    for (const std::string& name : entriesOf(f.dir / "out")) {
        EXPECT_NEAR(seconds(f.out(name)), 4.0, 0.1) << name;
    }
    EXPECT_TRUE(f.converter().failures().empty());
    // Told once, with the cause.
    ASSERT_EQ(f.warnings.size(), 1u);
    EXPECT_NE(f.warnings[0].find("only 2 rows could convert at once"), std::string::npos)
        << f.warnings[0];
    EXPECT_NE(f.warnings[0].find("/home/u/Varnel.ini"), std::string::npos) << f.warnings[0];
    EXPECT_NE(f.warnings[0].find("Too many open files"), std::string::npos) << f.warnings[0];

    // With no row busy the row fails, naming the cause, and the rest go on.
    jobs = nullptr;
    ConvertFixture g(std::make_unique<CrowdedSettings>(&jobs, 0));
    g.jobs().addFiles({(sources / "a.mp3").string(), (sources / "b.mp3").string()});
    ASSERT_EQ(g.jobs().count(), 2);
    g.converter().setJobs(2);
    g.converter().setKeepGoing(true);
    jobs = &g.jobs();
    g.convertTo(kFormatOgg);
    ASSERT_EQ(g.converter().failures().size(), 2u);
    EXPECT_NE(std::string(g.converter().failures()[0].what()).find("Too many open files"),
              std::string::npos);
    EXPECT_EQ(g.jobs().row(0).status, kStatusFailed);
    EXPECT_EQ(g.jobs().row(1).status, kStatusFailed);
    EXPECT_TRUE(emptyOrMissing(g.dir / "out"));
}

TEST(ParallelRun, ConvertOrListChangesWhileAStoppedRunWindsDownDoNothing) {
    TempDir sources;
    ConvertFixture f;
    for (const char* name : {"a", "b", "c"}) {
        f.jobs().addFiles({titledMp3(sources / (std::string(name) + ".mp3"), 30.0, name).string()});
    }
    f.converter().setJobs(2);
    // Stop once both rows are under way, then Convert while they end, as a
    // user who clicks Stop and then Convert at once.
    bool stopped = false;
    bool convertedAgain = false;
    bool runningThen = false;
    f.onProgress = [&](int value) {
        if (!stopped && value > 0 && f.jobs().row(0).status == kStatusConverting &&
            f.jobs().row(1).status == kStatusConverting) {
            stopped = true;
            f.converter().StopConverting();
        }
    };
    f.onPump = [&] {
        if (stopped && !convertedAgain) {
            convertedAgain = true;
            runningThen = f.converter().running();
            f.converter().ConvertAll();
            // The rows still ending report by row number: the list keeps its rows.
            f.jobs().removeSelected([](int row) { return row == 0; });
            f.jobs().clear();
        }
    };
    f.convertTo(kFormatOgg);

    ASSERT_TRUE(convertedAgain);
    EXPECT_TRUE(runningThen);
    ASSERT_EQ(f.jobs().count(), 3);
    EXPECT_FALSE(f.converter().running());
    // Only the two stopped rows' outputs, each once; the third row never started.
    EXPECT_EQ(entriesOf(f.dir / "out"), (std::vector<std::string>{"a.ogg", "b.ogg"}));
    EXPECT_EQ(f.jobs().row(0).status, "Stopped");
    EXPECT_EQ(f.jobs().row(1).status, "Stopped");
    EXPECT_EQ(f.jobs().row(2).status, "Unconvert");
    EXPECT_FALSE(f.converter().converting());
    EXPECT_TRUE(emptyOrMissing(f.temp()));
}
