// Which rows a run takes, what they show before it reaches them, and the
// summary it leaves: rows converted, stopped and failed, and its time.

#include <gtest/gtest.h>

#include <regex>

#include "ConvertFixture.h"
#include "convert/RunSummary.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// Collects each row's status text in order, so a case can compare the whole list at once.
std::vector<std::string> statuses(JobList& jobs) {
    std::vector<std::string> list;
    for (int row = 0; row < jobs.count(); ++row) {
        list.push_back(jobs.row(row).status);
    }
    return list;
}

}  // namespace

// A second run over a list whose first run converted two rows and failed one:
// skipping finished rows converts the failed one alone; otherwise every row
// again, beside the first outputs. Either way a row taken shows no status of
// the first run until the second reaches it.
TEST(RunEnd, FinishedRowsAreLeftAloneWhenAskedAndTakenRowsStartAfresh) {
    TempDir sources;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        writeToneWav(sources / name, 8000, 1, 0.5);
    }
    // b.wav is moved here during the first run so that row 1 fails, and moved back before the
    // second run so that it can succeed.
    const fs::path moved = sources / "b.wav.away";
    struct Case {
        int jobs;
        bool skipFinished;
        std::vector<std::string> atFirstPump;
        std::vector<std::string> outputs;
        int rows;
    };
    // Skipping finished rows (with one or two jobs) converts only row 1, giving b.wav beside the
    // first outputs and a run of 1 row. Taking all rows converts 3, with a_1.wav and c_1.wav
    // beside the old files; b.wav has no suffix because the failed row left nothing.
    const Case cases[] = {
        {1, true, {"Finish", "Unconvert", "Finish"}, {"a.wav", "b.wav", "c.wav"}, 1},
        {2, true, {"Finish", "Unconvert", "Finish"}, {"a.wav", "b.wav", "c.wav"}, 1},
        {1,
         false,
         {"Unconvert", "Unconvert", "Unconvert"},
         {"a.wav", "a_1.wav", "b.wav", "c.wav", "c_1.wav"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("jobs " + std::to_string(c.jobs) + (c.skipFinished ? ", skip" : ", all"));
        ConvertFixture f;
        f.jobs().addFiles({(sources / "a.wav").string(), (sources / "b.wav").string(),
                           (sources / "c.wav").string()});
        f.converter().setJobs(c.jobs);
        f.converter().setKeepGoing(true);
        fs::rename(sources / "b.wav", moved);
        f.convertTo(kFormatWav);
        fs::rename(moved, sources / "b.wav");
        ASSERT_EQ(statuses(f.jobs()), (std::vector<std::string>{"Finish", "Failed", "Finish"}));

        f.converter().setSkipFinished(c.skipFinished);
        std::vector<std::string> atFirstPump;
        // Statuses are captured at the first pump: with skipping, rows 0 and 2 keep Finish and row
        // 1 already shows Unconvert instead of Failed.
        f.onPump = [&] {
            if (atFirstPump.empty()) {
                atFirstPump = statuses(f.jobs());
            }
        };
        f.convertTo(kFormatWav);
        EXPECT_EQ(atFirstPump, c.atFirstPump);
        EXPECT_EQ(statuses(f.jobs()), (std::vector<std::string>{"Finish", "Finish", "Finish"}));
        EXPECT_EQ(entriesOf(f.dir / "out"), c.outputs);
        // summary.rows counts only the rows this run took.
        EXPECT_EQ(f.converter().summary().rows, c.rows);
        EXPECT_EQ(f.converter().summary().converted, c.rows);
        EXPECT_TRUE(f.converter().summary().failures.empty());
    }
}

// The summary of runs that went past a failure, ended at one, or were
// stopped; the failure that ended a run is in it too.
TEST(RunEnd, TheSummaryCountsEachWayARowEnded) {
    TempDir sources;
    writeToneWav(sources / "good.wav", 8000, 1, 3.0);
    writeToneWav(sources / "gone.wav", 8000, 1, 0.5);
    struct Case {
        const char* what;
        bool keepGoing;
        bool stopInFirstRow;
        int converted;
        int stopped;
        std::vector<int> failedRows;
        const char* headline;
    };
    // Going on converts rows 0 and 2 past row 1's failure. Ending at the failure converts only row
    // 0. Stopping during row 0's progress counts that row as stopped, with nothing failed; rows
    // never reached are neither converted nor stopped, yet rows stays 3.
    const Case cases[] = {
        {"going on", true, false, 2, 0, {1}, "2 of 3 files converted in \\d+ s, 1 failed"},
        {"ended at the failure",
         false,
         false,
         1,
         0,
         {1},
         "1 of 3 files converted in \\d+ s, 1 failed"},
        {"stopped", true, true, 0, 1, {}, "0 of 3 files converted in \\d+ s, 1 stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertFixture f;
        f.jobs().addFiles({(sources / "good.wav").string(), (sources / "gone.wav").string(),
                           (sources / "good.wav").string()});
        const fs::path gone = sources / "gone.wav";
        const std::string kept = readFile(gone);
        // Removing the source makes row 1 fail with "Cannot open"; kept restores it at the end of
        // each case for the next one.
        fs::remove(gone);
        f.converter().setJobs(1);
        f.converter().setKeepGoing(c.keepGoing);
        // Any progress above zero stops the run while row 0 is still converting.
        f.onProgress = [&](int value) {
            if (c.stopInFirstRow && value > 0) {
                f.converter().StopConverting();
            }
        };
        // Without keepGoing, the failure is thrown out of the run and names row 1; with it, the
        // run returns normally.
        try {
            f.convertTo(kFormatWav);
            EXPECT_TRUE(c.keepGoing);
        } catch (const ConversionError& e) {
            EXPECT_FALSE(c.keepGoing);
            EXPECT_EQ(e.row(), 1);
        }
        writeFile(gone, kept);
        const RunSummary& summary = f.converter().summary();
        EXPECT_EQ(summary.rows, 3);
        EXPECT_EQ(summary.converted, c.converted);
        EXPECT_EQ(summary.stopped, c.stopped);
        std::vector<int> failedRows;
        for (const RowFailure& failure : summary.failures) {
            failedRows.push_back(failure.row);
            EXPECT_EQ(failure.path, gone.string());
            EXPECT_EQ(failure.text().rfind("Cannot open " + gone.string() + ": ", 0), 0u)
                << failure.text();
        }
        EXPECT_EQ(failedRows, c.failedRows);
        EXPECT_GE(summary.seconds, 0.0);
        // The time part of the headline is matched by a pattern, as the run's seconds vary.
        EXPECT_TRUE(std::regex_match(summary.headline(), std::regex(c.headline)))
            << summary.headline();
    }
}

TEST(RunEnd, TextsOfTheSummary) {
    RunSummary one;
    one.rows = 1;
    one.converted = 1;
    one.seconds = 0.2;
    // Under one second is shown as 1 s.
    EXPECT_EQ(one.headline(), "1 of 1 file converted in 1 s");

    const struct {
        double seconds;
        const char* text;
    } times[] = {{0.0, "1 s"},          {12.4, "12 s"},         {59.6, "1 min 00 s"},
                 {205.0, "3 min 25 s"}, {3725.0, "1 h 02 min"}, {-3.0, "1 s"}};
    for (const auto& t : times) {
        EXPECT_EQ(elapsedText(t.seconds), t.text) << t.seconds;
    }

    // A message that names its file already is kept as it is.
    const RowFailure named{2, "/music/a.wav", "Cannot open /music/a.wav: Permission denied"};
    EXPECT_EQ(named.text(), "Cannot open /music/a.wav: Permission denied");
    // A message that does not start by naming the file gets a "Cannot convert <path>: " prefix.
    const RowFailure unnamed{2, "/music/a.wav", "no free name for a.mp3 in /out/"};
    EXPECT_EQ(unnamed.text(), "Cannot convert /music/a.wav: no free name for a.mp3 in /out/");
}
