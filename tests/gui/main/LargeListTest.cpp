// A folder of many files added to the window: the rows come in a few
// insertions, in the folder's order, while the event loop keeps running.
// bench/large-list runs the same on a generated library (VARNEL_LARGE_LIST
// names its folder, VARNEL_LARGE_LIST_COUNT how many files it holds) and
// prints the figures; the test itself times nothing.
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <cstdio>
#include <cstdlib>

#include <QLabel>
#include "MainWindowFixture.h"

#include "main/JobListModel.h"
#include "main/JobListView.h"

namespace fs = std::filesystem;

namespace varnel::gui::test {
namespace {

using LargeList = MainWindowFixture;

long peakMemoryKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Processor time the whole program used so far, on every thread.
double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST_F(LargeList, AFolderOfManyFilesComesInAFewInsertionsWhileTheWindowRuns) {
    const char* benchFolder = std::getenv("VARNEL_LARGE_LIST");
    QString folder;
    int expected = 0;
    if (benchFolder != nullptr) {
        folder = QString::fromLocal8Bit(benchFolder);
        expected = std::atoi(std::getenv("VARNEL_LARGE_LIST_COUNT"));
    } else {
        const fs::path library = home / "library";
        fs::create_directories(library);
        for (int i = 0; i < 300; ++i) {
            varnel::test::writeToneWav(library / ("t" + std::to_string(i) + ".wav"), 8000, 1,
                                       0.05 + 0.01 * (i % 7));
        }
        folder = QString::fromStdString(library.string());
        expected = 300;
    }
    open();
    auto* model = main->lv->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);

    const long memoryBefore = peakMemoryKb();
    const double processorBefore = processorSeconds();
    EventLoopWatch watch;
    main->addPaths({folder});
    const qint64 total = watch.stop();
    const qint64 longest = watch.longest;

    ASSERT_EQ(model->rowCount(), expected);
    EXPECT_TRUE(dialogs.informations.isEmpty()) << dialogs.informations.join('\n').toStdString();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    // Each insertion follows the last one, and there are far fewer than rows.
    int told = 0;
    for (const QList<QVariant>& signal : inserted) {
        EXPECT_EQ(signal.at(1).toInt(), told);
        told = signal.at(2).toInt() + 1;
    }
    EXPECT_EQ(told, expected);
    EXPECT_LT(inserted.size(), expected / 4);
    EXPECT_GT(inserted.size(), 1);  // the first rows show before the last are measured
    EXPECT_EQ(main->lb_progress->text(), "");

    const double peakAfterAdd = peakMemoryKb() / 1024.0;
    const double processorForAdd = processorSeconds() - processorBefore;

    // Closing keeps the list; the next start shows every row again.
    main->close();
    QElapsedTimer restoring;
    restoring.start();
    Tfm_main again(std::make_unique<FileSettingsStore>(), dialogs);
    again.show();
    const qint64 restoreMs = restoring.elapsed();
    ASSERT_EQ(again.session().jobs().count(), expected);
    EXPECT_EQ(again.session().jobs().row(expected - 1).path,
              main->session().jobs().row(expected - 1).path);

    if (benchFolder != nullptr) {
        std::printf(
            "large-list window: %d rows in %lld ms, %lld insertions, longest event-loop gap "
            "%lld ms, peak memory %.1f MiB (%.1f MiB before the add), processor time %.1f s, "
            "restored at start in %lld ms\n",
            expected, static_cast<long long>(total), static_cast<long long>(inserted.size()),
            static_cast<long long>(longest), peakAfterAdd, memoryBefore / 1024.0, processorForAdd,
            static_cast<long long>(restoreMs));
    }
}

}  // namespace
}  // namespace varnel::gui::test
