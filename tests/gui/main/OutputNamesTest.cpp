/*
 * Checks how the output naming pattern and the Add folder subfolder choice reach the main window.
 * A real Tfm_set is built over the session's settings and fades in open's callback and handed to
 * the window, so dispatch("Settings") shows it. Edits to its pattern field update the status
 * line's "Output:" preview and the Output column as they are typed; Ok stores the pattern and
 * existing-file policy, while Cancel keeps the stored ones. The folder chooser is driven from
 * zero-delay timers that fire while AddFolder waits on it.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "main/JobListModel.h"
#include "main/JobListView.h"
#include "settings/SettingsKeys.h"
#include "settings/Tfm_set.h"

namespace varnel::gui::test {
namespace {

using OutputNames = MainWindowFixture;

}  // namespace

TEST_F(OutputNames, SelectedRowAndOutputColumnFollowThePatternBeingTyped) {
    // Declared outside the callback so the dialog outlives open and lasts the whole test.
    std::unique_ptr<Tfm_set> settings;
    open([&](Tfm_main& window) {
        settings = std::make_unique<Tfm_set>(
            window.session().settings(), window.session().converter().fades(), dialogs, &window);
        window.setSettingsDialog(settings.get());
    });
    // A FLAC source tagged with title and artist but no track number.
    varnel::test::ffmpegTone(
        home / "src" / "a.flac", 0.5,
        {"-c:a", "flac", "-metadata", "title=Song", "-metadata", "artist=Band"});
    addFiles({path("src/a.flac")});
    ASSERT_EQ(main->session().jobs().count(), 1);
    main->lv->selectRow(0);
    const QString out = QString::fromStdString(main->session().converter().outputFolder());
    const auto shown = [&] { return main->lb_progress->text(); };
    // The default pattern {title} gives Song.mp3 in the output folder.
    EXPECT_EQ(shown(), "Output: " + QDir(out).filePath("Song.mp3"));

    main->dispatch("Settings");
    auto* pattern = settings->findChild<QLineEdit*>("edt_namepattern");
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->text(), "{title}");
    // With no track tag, {track:02} yields "00", and the slash puts the file in a Band subfolder.
    pattern->setText("{artist}/{track:02} {title}");
    EXPECT_EQ(shown(), "Output: " + QDir(out).filePath("Band/00 Song.mp3"));
    // The column shows the same once it is asked for from the header.
    EXPECT_TRUE(main->lv->isColumnHidden(JobListModel::OutputColumn));
    main->lv->showOutputAction()->setChecked(true);
    EXPECT_FALSE(main->lv->isColumnHidden(JobListModel::OutputColumn));
    EXPECT_EQ(main->lv->model()->index(0, JobListModel::OutputColumn).data().toString(),
              QDir(out).filePath("Band/00 Song.mp3"));

    // A bad pattern is told on the page as it is typed, and Cancel keeps the stored one.
    pattern->setText("{artist");
    // An unclosed brace is reported in the page's label while typing.
    EXPECT_NE(settings->findChild<QLabel*>("lab_namepattern")->text().indexOf("not closed"), -1);
    settings->findChild<QPushButton*>("Cancel")->click();
    main->dispatch("Settings");
    // After Cancel the field shows the stored pattern again.
    EXPECT_EQ(pattern->text(), "{title}");
    pattern->setText("{artist}/{title}");
    // Index 1 of the existing-file box is the Skip policy checked below.
    settings->findChild<QComboBox*>("cb_existing")->setCurrentIndex(1);
    settings->findChild<QPushButton*>("Ok")->click();
    EXPECT_EQ(main->session().naming().pattern.text(), "{artist}/{title}");
    EXPECT_EQ(main->session().naming().existing, ExistingPolicy::Skip);
    EXPECT_EQ(shown(), "Output: " + QDir(out).filePath("Band/Song.mp3"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

TEST_F(OutputNames, AddFolderRemembersIncludeSubFolders) {
    open();
    std::filesystem::create_directories(home / "lib" / "deep");
    varnel::test::writeToneWav(home / "lib" / "a.wav", 8000, 1, 0.2);
    varnel::test::writeToneWav(home / "lib" / "deep" / "b.wav", 8000, 1, 0.2);
    const auto pick = [&](bool subFolders) {
        // this and subFolders are captured by value because the lambda runs later, inside
        // AddFolder.
        QTimer::singleShot(0, chooser.get(), [this, subFolders] {
            EXPECT_TRUE(chooser->subFoldersBox()->isVisible());
            chooser->subFoldersBox()->setChecked(subFolders);
            chooser->selectPath(path("lib"));
            chooser->okButton()->click();
        });
        main->AddFolder();
    };
    pick(true);
    ASSERT_EQ(main->session().jobs().count(), 2);
    // Row 1 comes from the deep subfolder, yet its addedFrom is the folder that was chosen.
    EXPECT_EQ(main->session().jobs().row(1).addedFrom, (home / "lib").string());
    EXPECT_TRUE(main->session().settings().read(keys::kAddSubFolders));
    // Shown again, the chooser offers the choice made last.
    QTimer::singleShot(0, chooser.get(), [this] {
        EXPECT_TRUE(chooser->subFoldersBox()->isChecked());
        chooser->cancelButton()->click();
    });
    main->AddFolder();
    pick(false);
    // From 2 to 3: only lib/a.wav is listed again, and the deep subfolder is not entered.
    EXPECT_EQ(main->session().jobs().count(), 3);
    EXPECT_FALSE(main->session().settings().read(keys::kAddSubFolders));
}

}  // namespace varnel::gui::test
