#include <QAction>
#include <QHeaderView>
#include <tuple>

#include "MainWindowFixture.h"
#include "main/JobListModel.h"
#include "main/JobListView.h"
#include "settings/SettingsKeys.h"

namespace fs = std::filesystem;

namespace varnel::gui::test {
namespace {

using LoudnessColumn = MainWindowFixture;

QString shownLoudness(Tfm_main& window, int row) {
    return window.lv->model()->index(row, JobListModel::LoudnessColumn).data().toString();
}

// How wide the columns in sight are together, and Title and Path each.
std::tuple<int, int, int> widths(const JobListView& list) {
    int shown = 0;
    for (int column = 0; column < JobListModel::ColumnCount; ++column) {
        shown += list.isColumnHidden(column) ? 0 : list.columnWidth(column);
    }
    return {shown, list.columnWidth(JobListModel::TitleColumn),
            list.columnWidth(JobListModel::PathColumn)};
}

}  // namespace

// With ReplayGain tags on, a converted row shows the loudness measured on its
// output, in LUFS; a row not converted shows nothing.
TEST_F(LoudnessColumn, ShowsTheLoudnessMeasuredOnEachConvertedRow) {
    fs::create_directories(settingsFile().parent_path());
    varnel::test::writeFile(settingsFile(), "[Loudness]\nTags=1\n[Main]\nJobs=1\n");
    open();
    varnel::test::ffmpegTone(home / "src" / "quiet.wav", 2.0,
                             {"-af", "volume=-20dB", "-c:a", "pcm_s16le"});
    addFiles({path("src/quiet.wav"), tone("loud.wav", 2.0)});
    ASSERT_EQ(main->session().jobs().count(), 2);
    EXPECT_EQ(shownLoudness(*main, 0), "");
    main->session().converter().setOutputFolder((home / "out").string());
    main->ConvertAll();
    ASSERT_EQ(rowStatuses(), (QStringList{"Finish", "Finish"}));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

    for (const auto& [row, source] : {std::pair{0, "quiet.wav"}, std::pair{1, "loud.wav"}}) {
        const QString text = shownLoudness(*main, row);
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(text.endsWith(" LUFS"));
        ASSERT_TRUE(text.startsWith("-"));
        bool number = false;
        const double lufs = text.chopped(5).toDouble(&number);
        ASSERT_TRUE(number);
        EXPECT_NEAR(lufs, varnel::test::loudnessWithFfmpeg(home / "src" / source).integrated, 0.2);
    }

    // Removing the first row leaves each value with its own row.
    const QString loud = shownLoudness(*main, 1);
    main->session().jobs().removeSelected([](int row) { return row == 0; });
    EXPECT_EQ(shownLoudness(*main, 0), loud);
}

// The column is offered by the header's menu, hidden at first, and stays as
// the user left it when the program starts again.
TEST_F(LoudnessColumn, IsShownOrHiddenFromTheHeaderAndRemembered) {
    open();
    QAction* show = main->lv->showLoudnessAction();
    EXPECT_TRUE(main->lv->horizontalHeader()->actions().contains(show));
    EXPECT_TRUE(main->lv->horizontalHeader()->actions().contains(main->lv->showOutputAction()));
    EXPECT_EQ(show->text(), "Loudness");
    EXPECT_TRUE(main->lv->isColumnHidden(JobListModel::LoudnessColumn));
    EXPECT_FALSE(show->isChecked());

    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        // Shown, the column takes its room from Title and Path, so that it is
        // in sight without scrolling; hidden, it gives the room back.
        const auto [before, title, path] = widths(*main->lv);
        main->lv->showLoudnessAction()->trigger();
        EXPECT_EQ(main->lv->isColumnHidden(JobListModel::LoudnessColumn), !shown);
        EXPECT_EQ(std::get<0>(widths(*main->lv)), before);
        main->lv->showLoudnessAction()->toggle();
        EXPECT_EQ(widths(*main->lv), std::make_tuple(before, title, path));
        main->lv->showLoudnessAction()->toggle();
        closeAll();
        open();
        EXPECT_EQ(main->lv->showLoudnessAction()->isChecked(), shown);
        EXPECT_EQ(main->lv->isColumnHidden(JobListModel::LoudnessColumn), !shown);
        // The Output column keeps its own choice.
        EXPECT_TRUE(main->lv->isColumnHidden(JobListModel::OutputColumn));
    }
    main->lv->showOutputAction()->trigger();
    closeAll();
    open();
    EXPECT_FALSE(main->lv->isColumnHidden(JobListModel::OutputColumn));
    EXPECT_TRUE(main->lv->isColumnHidden(JobListModel::LoudnessColumn));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

}  // namespace varnel::gui::test
