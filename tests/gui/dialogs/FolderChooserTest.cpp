#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "dialogs/Tfm_dir.h"
#include "dialogs/UserDialogs.h"

namespace varnel::gui {
namespace {

// Shows the chooser modally and runs `whileOpen` inside its loop; whatever the
// steps leave open is cancelled, so a failing test cannot hang.
QString chooseWith(Tfm_dir& chooser, Tfm_dir::Mode mode, const QString& caption,
                   const std::function<void()>& whileOpen) {
    QTimer::singleShot(0, &chooser, [&] {
        whileOpen();
        if (chooser.isVisible()) {
            chooser.cancelButton()->click();
        }
    });
    return chooser.choose(mode, caption);
}

struct FolderChooser : testing::Test {
    test::TempDir dir;
    QWidget mainWindow;
    Tfm_dir chooser{&mainWindow};
    QStringList stored;

    FolderChooser() {
        std::filesystem::create_directories(dir / "music/rock");
        chooser.onOutputFolder = [this](const QString& folder) { stored << folder; };
        mainWindow.setGeometry(140, 90, 522, 419);
        mainWindow.show();
    }
    QString path(const std::string& name) const {
        return QString::fromStdString((dir / name).string());
    }
};

TEST_F(FolderChooser, OkInEitherModeAndCancel) {
    // Output mode: the owner is told, the caption is the caller's.
    QString caption;
    EXPECT_EQ(chooseWith(chooser, Tfm_dir::Mode::OutputFolder, "Output Directory",
                         [&] {
                             caption = chooser.windowTitle();
                             chooser.selectPath(path("music"));
                             chooser.okButton()->click();
                         }),
              path("music"));
    EXPECT_EQ(caption, "Output Directory");
    EXPECT_EQ(stored, QStringList{path("music")});

    // Adding mode: the folder goes back to the caller alone.
    EXPECT_EQ(chooseWith(chooser, Tfm_dir::Mode::AddFolder, "Add File Directory",
                         [&] {
                             chooser.selectPath(path("music/rock"));
                             chooser.okButton()->click();
                         }),
              path("music/rock"));
    EXPECT_EQ(stored.size(), 1);

    // Cancel, and the close box, choose nothing in both modes.
    for (Tfm_dir::Mode mode : {Tfm_dir::Mode::AddFolder, Tfm_dir::Mode::OutputFolder}) {
        EXPECT_EQ(chooseWith(chooser, mode, "x", [&] { chooser.cancelButton()->click(); }), "");
        EXPECT_EQ(chooseWith(chooser, mode, "x", [&] { chooser.close(); }), "");
        EXPECT_EQ(chooser.chosenFolder(), "");
    }
    EXPECT_EQ(stored.size(), 1);
}

TEST_F(FolderChooser, OkDoesNothingUntilAFolderIsSelected) {
    bool stillOpen = false;
    chooseWith(chooser, Tfm_dir::Mode::OutputFolder, "Output Directory", [&] {
        chooser.tree()->clearSelection();
        chooser.tree()->setCurrentIndex({});
        EXPECT_FALSE(chooser.okButton()->isEnabled());
        // Even a click that reaches the handler changes nothing.
        QMetaObject::invokeMethod(chooser.okButton(), "clicked", Q_ARG(bool, false));
        stillOpen = chooser.isVisible();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(stored.isEmpty()) << "an empty output folder was stored";
}

TEST_F(FolderChooser, KeepsSelectionAndExpansionAndSitsOnTheMainWindow) {
    chooseWith(chooser, Tfm_dir::Mode::AddFolder, "Add File Directory", [&] {
        chooser.selectPath(path("music/rock"));
        EXPECT_EQ(chooser.frameGeometry().topLeft(), mainWindow.frameGeometry().topLeft());
        chooser.okButton()->click();
    });
    mainWindow.move(200, 120);
    QString selectedAgain;
    bool expanded = false;
    chooseWith(chooser, Tfm_dir::Mode::OutputFolder, "Output Directory", [&] {
        selectedAgain = chooser.selectedPath();
        auto* model = static_cast<QFileSystemModel*>(chooser.tree()->model());
        expanded = chooser.tree()->isExpanded(model->index(path("music")));
        EXPECT_EQ(chooser.frameGeometry().topLeft(), mainWindow.frameGeometry().topLeft());
    });
    EXPECT_EQ(selectedAgain, path("music/rock"));
    EXPECT_TRUE(expanded);
}

// The tree holds folders only, and its first showing opens the way down to
// the home folder without choosing it.
TEST_F(FolderChooser, ShowsFoldersOnlyAndOpensTheWayHome) {
    test::writeFile(dir / "music" / "song.wav", "not listed");
    test::writeFile(dir / "music" / "notes.txt", "not listed");
    QStringList underMusic;
    bool homeOpen = true;
    QString selectedAtFirst = "unset";
    QString rightClicked;
    chooseWith(chooser, Tfm_dir::Mode::AddFolder, "Add File Directory", [&] {
        selectedAtFirst = chooser.selectedPath();
        auto* model = static_cast<QFileSystemModel*>(chooser.tree()->model());
        const QModelIndex home = model->index(QDir::homePath());
        for (QModelIndex at = home.parent(); at.isValid(); at = at.parent()) {
            homeOpen = homeOpen && chooser.tree()->isExpanded(at);
        }
        homeOpen = homeOpen && home.isValid();
        // The model reads a folder in another thread and says when it has
        // all of it.
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        const auto musicLoaded = [&] {
            return std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& args) {
                return QFileInfo(args[0].toString()) == QFileInfo(path("music"));
            });
        };
        chooser.selectPath(path("music"));
        const QModelIndex music = model->index(path("music"));
        chooser.tree()->expand(music);
        EXPECT_EVENTUALLY_TRUE(musicLoaded() && model->rowCount(music) > 0);
        for (int row = 0; row < model->rowCount(music); ++row) {
            underMusic << model->fileName(model->index(row, 0, music));
        }
        // A right click selects too.
        const QModelIndex rock = model->index(path("music/rock"));
        chooser.tree()->scrollTo(rock);
        QTest::mouseClick(chooser.tree()->viewport(), Qt::RightButton, {},
                          chooser.tree()->visualRect(rock).center());
        rightClicked = chooser.selectedPath();
    });
    EXPECT_EQ(selectedAtFirst, "");
    EXPECT_TRUE(homeOpen);
    EXPECT_EQ(underMusic, QStringList{"rock"});
    EXPECT_EQ(rightClicked, path("music/rock"));
}

TEST_F(FolderChooser, NewFolderTwiceMakesOneAndTellsNothing) {
    chooseWith(chooser, Tfm_dir::Mode::AddFolder, "Add File Directory", [&] {
        chooser.selectPath(path("music"));
        chooser.newFolderButton()->click();
        chooser.newFolderButton()->click();
        EXPECT_EQ(chooser.selectedPath(), path("music")) << "the selection does not move";
        auto* model = static_cast<QFileSystemModel*>(chooser.tree()->model());
        // The tree lists the new folder under the selected one.
        EXPECT_EVENTUALLY_TRUE(model->index(path("music/New Folder")).isValid() &&
                               model->index(path("music/New Folder")).parent() ==
                                   model->index(path("music")));
    });
    EXPECT_TRUE(std::filesystem::is_directory(dir / "music/New Folder"));
    std::size_t folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "music")) {
        folders += entry.is_directory() ? 1 : 0;
    }
    EXPECT_EQ(folders, 2u);  // rock and New Folder
}

TEST(FolderChooserPath, NewFolderAddsNoSecondSlash) {
    struct Case {
        const char* selected;
        const char* made;
    };
    for (const Case& c : {Case{"/", "/New Folder"}, Case{"/home/ann", "/home/ann/New Folder"},
                          Case{"/media/usb/", "/media/usb/New Folder"}, Case{"", ""}}) {
        EXPECT_EQ(Tfm_dir::newFolderPath(c.selected), c.made) << c.selected;
    }
}

}  // namespace
}  // namespace varnel::gui

namespace varnel::gui {
namespace {

// The first folder a person clicks is chosen: Ok can take it at once.
TEST_F(FolderChooser, TheFirstFolderClickedEnablesOk) {
    bool enabledBefore = true;
    bool enabledAfter = false;
    QString selected;
    const QString chosen = chooseWith(chooser, Tfm_dir::Mode::AddFolder, "Add File Directory", [&] {
        auto* model = static_cast<QFileSystemModel*>(chooser.tree()->model());
        const QModelIndex music = model->index(path("music"));
        for (QModelIndex at = music.parent(); at.isValid(); at = at.parent()) {
            chooser.tree()->expand(at);
        }
        chooser.tree()->scrollTo(music);
        EXPECT_EVENTUALLY_TRUE(chooser.tree()->visualRect(music).isValid());
        enabledBefore = chooser.okButton()->isEnabled();
        QTest::mouseClick(chooser.tree()->viewport(), Qt::LeftButton, {},
                          chooser.tree()->visualRect(music).center());
        selected = chooser.selectedPath();
        enabledAfter = chooser.okButton()->isEnabled();
        chooser.okButton()->click();
    });
    EXPECT_FALSE(enabledBefore);
    EXPECT_EQ(selected, path("music"));
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(chosen, path("music"));
}

}  // namespace
}  // namespace varnel::gui

namespace varnel::gui {
namespace {

// A box that only remembers what it was told.
struct ToldDialogs : UserDialogs {
    QStringList errors;
    void information(QWidget*, const QString&) override {}
    void error(QWidget*, const QString& text) override { errors << text; }
    bool confirm(QWidget*, const QString&) override { return false; }
    QStringList openFiles(QWidget*, const QString&, const QStringList&, const QString&) override {
        return {};
    }
    Reconvert askReconvert(QWidget*, const QString&, bool) override { return Reconvert::Cancel; }
    bool runEnded(QWidget*, const QString&, const QString&, bool) override { return false; }
};

// The chooser opens with room for its folders and its whole caption, takes
// any size the user gives it, and New Folder opens the new folder's name for
// typing: the name typed renames it, a name the file system refuses is told.
TEST_F(FolderChooser, OpensRoomyAndNewFolderStartsItsRenaming) {
    ToldDialogs told;
    chooser.setDialogs(&told);
    const QString caption = "Add File Directory";
    QSize opened;
    bool editing = false;
    chooseWith(chooser, Tfm_dir::Mode::AddFolder, caption, [&] {
        opened = chooser.size();
        chooser.resize(700, 600);
        EXPECT_EQ(chooser.size(), QSize(700, 600)) << "resizable";
        const QSize small = chooser.minimumSizeHint().expandedTo(QSize(300, 300));
        chooser.resize(small);
        EXPECT_EQ(chooser.size(), small) << "resizable";

        chooser.selectPath(path("music"));
        chooser.newFolderButton()->click();
        auto* editor = chooser.tree()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        const QPointer<QLineEdit> first = editor;
        editing = editor->isVisible();
        EXPECT_EQ(editor->text(), "New Folder");
        editor->setText("Podcasts");
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the name once the key has been handled.
        EXPECT_EVENTUALLY_TRUE(std::filesystem::is_directory(dir / "music/Podcasts"));

        // A name with a slash cannot be a folder's. (The first editor may
        // linger until its deletion runs: take the one open now. Another
        // folder, so that the model's rereading of the first is not in the way.)
        chooser.selectPath(path("music/rock"));
        chooser.newFolderButton()->click();
        QLineEdit* second = nullptr;
        for (QLineEdit* open : chooser.tree()->viewport()->findChildren<QLineEdit*>()) {
            if (open != first.data() && open->isVisible()) {
                second = open;
            }
        }
        ASSERT_NE(second, nullptr);
        second->setText("a/b");
        QTest::keyClick(second, Qt::Key_Return);
        EXPECT_EVENTUALLY_EQ(told.errors.size(), 1);
    });
    EXPECT_GE(opened.width(), 360);
    EXPECT_GE(opened.height(), 360);
    EXPECT_GE(opened.width(), chooser.widthForCaption(caption));
    EXPECT_TRUE(editing);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "music/Podcasts"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "music/rock/New Folder"));
    ASSERT_EQ(told.errors.size(), 1);
    EXPECT_TRUE(told.errors.first().contains(path("music/rock/New Folder")))
        << told.errors.first().toStdString();
}

}  // namespace
}  // namespace varnel::gui
