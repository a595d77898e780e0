#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "main/JobListView.h"
#include "tags/Tfm_id3.h"

namespace fs = std::filesystem;

namespace varnel::gui::test {
namespace {

struct Keyboard : MainWindowFixture {
    // The window as a user has it: active, the list holding the focus. The
    // offscreen platform leaves the activation with a dialog that closed.
    void activate() {
        main->activateWindow();
        QApplication::setActiveWindow(main.get());
        EXPECT_EVENTUALLY_TRUE(QApplication::activeWindow() == main.get());
        main->lv->setFocus();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(main->lv, key, modifiers);
    }
    QString openMenu() {
        for (QMenu* menu : {main->p_file, main->p_action, main->p_help}) {
            if (menu->isVisible()) {
                menu->hide();
                return menu->objectName();
            }
        }
        return {};
    }
};

TEST_F(Keyboard, EachKeyRunsItsCommand) {
    open();
    activate();
    addFiles({tone("a.wav"), tone("b.wav"), tone("c.wav")});

    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs.openCount, 2) << "Ctrl+O: Add files";

    QString chooserTitle;
    QTimer::singleShot(0, chooser.get(), [&] {
        chooserTitle = chooser->isVisible() ? chooser->windowTitle() : QString();
        chooser->cancelButton()->click();
    });
    press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(chooserTitle, "Add File Directory") << "Ctrl+Shift+O: Add folder";
    activate();

    main->lv->clearSelection();
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(main->lv->selectedRowNumbers(), (QList<int>{0, 1, 2})) << "Ctrl+A";

    main->lv->clearSelection();
    main->lv->selectRow(1);
    press(Qt::Key_Delete);
    ASSERT_EQ(main->session().jobs().count(), 2) << "Delete";
    EXPECT_EQ(main->session().jobs().row(1).caption, "c.wav");

    press(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(editor->shown, 1) << "Ctrl+T: tag editor";
    activate();

    press(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(settingsDialog->isVisible()) << "Ctrl+,: settings";
    settingsDialog->hide();
    activate();

    const auto targets = [&] { return opened.size() + dialogs.errors.size(); };
    const auto before = targets();
    press(Qt::Key_F1);
    EXPECT_EQ(targets(), before + 1) << "F1: help";

    struct MenuKey {
        Qt::Key key;
        const char* menu;
    };
    for (const MenuKey& m : {MenuKey{Qt::Key_F, "p_file"}, MenuKey{Qt::Key_A, "p_action"},
                             MenuKey{Qt::Key_H, "p_help"}}) {
        activate();
        press(m.key, Qt::AltModifier);
        EXPECT_EQ(openMenu(), m.menu);
    }

    activate();
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(main->isVisible()) << "Ctrl+Q: quit";
    EXPECT_TRUE(dialogs.informations.isEmpty()) << dialogs.informations.join('\n').toStdString();
}

// Ctrl+Return converts; Esc stops the batch it started.
TEST_F(Keyboard, ConvertAndStopByKey) {
    open();
    activate();
    main->session().converter().setOutputFolder((home / "out").string());
    addFiles({tone("short.wav", 0.5)});
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(main->session().jobs().row(0).status, "Finish");
    EXPECT_TRUE(fs::exists(home / "out" / "short.mp3"));

    main->ClearList();
    addFiles({tone("long.wav", 30.0)});
    bool wasConverting = false;
    // Esc once the row is under way, at one of the batch's looks at the events.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (main->session().jobs().row(0).status == "Converting") {
            stopper.stop();
            wasConverting = main->converting();
            press(Qt::Key_Escape);
        }
    });
    stopper.start(0);
    press(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(wasConverting);
    EXPECT_FALSE(main->converting());
    EXPECT_EQ(main->session().jobs().row(0).status, "Stopped");
}

// The menus show each item's key, and the keys still act once the menus
// have been opened (a key claimed twice in a window would do nothing).
TEST_F(Keyboard, MenusShowTheKeys) {
    open();
    struct Shown {
        QMenu* menu;
        const char* item;
        QKeySequence keys;
    };
    const Shown cases[] = {
        {main->p_action, "AddFile1", QKeySequence("Ctrl+O")},
        {main->p_file, "AddFile2", QKeySequence("Ctrl+O")},
        {main->p_action, "AddFolder1", QKeySequence("Ctrl+Shift+O")},
        {main->p_file, "AddFolder2", QKeySequence("Ctrl+Shift+O")},
        {main->p_action, "ID31", QKeySequence("Ctrl+T")},
        {main->p_action, "Remove1", QKeySequence(Qt::Key_Delete)},
        {main->p_file, "Remove2", QKeySequence(Qt::Key_Delete)},
        {main->p_action, "Convert1", QKeySequence("Ctrl+Return")},
        {main->p_action, "Stop1", QKeySequence(Qt::Key_Escape)},
        {main->p_file, "Quit2", QKeySequence("Ctrl+Q")},
        {main->p_help, "Help3", QKeySequence(Qt::Key_F1)},
    };
    for (const Shown& c : cases) {
        main->dispatch(c.menu == main->p_file     ? "file"
                       : c.menu == main->p_action ? "Action"
                                                  : "Help");
        auto* action = c.menu->findChild<QAction*>(c.item);
        ASSERT_NE(action, nullptr) << c.item;
        EXPECT_EQ(action->shortcut(), c.keys) << c.item;
        c.menu->hide();
    }
    activate();
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs.openCount, 1);
}

// Every button of the face names its command, with its key where it has one;
// Add Folder sits beside Add File and opens the chooser for adding.
void checkButtons(Keyboard& t) {
    Tfm_main& main = *t.main;
    const QList<QAbstractButton*> buttons = main.findChildren<QAbstractButton*>();
    ASSERT_GE(buttons.size(), 14);
    for (QAbstractButton* button : buttons) {
        if (button->isVisible()) {
            EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
        }
    }
    const auto tip = [&](const char* name) {
        auto* button = main.findChild<QAbstractButton*>(name);
        return button ? button->toolTip() : QString("no button %1").arg(name);
    };
    EXPECT_EQ(tip("b_Add"), "Add files (Ctrl+O)");
    EXPECT_EQ(tip("b_AddFolder"), "Add a folder's files (Ctrl+Shift+O)");
    EXPECT_EQ(tip("b_Convert"), "Convert all files (Ctrl+Return)");
    EXPECT_EQ(tip("b_Stop"), "Stop converting (Esc)");
    EXPECT_EQ(tip("b_id3"), "Edit tags (Ctrl+T)");

    auto* add = main.findChild<QAbstractButton*>("b_Add");
    auto* addFolder = main.findChild<QAbstractButton*>("b_AddFolder");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(addFolder, nullptr);
    EXPECT_TRUE(addFolder->isVisible());
    EXPECT_LE((addFolder->geometry().center() - add->geometry().center()).manhattanLength(),
              2 * std::max(add->width(), add->height()));
    fs::create_directories(t.home / "picked");
    varnel::test::writeToneWav(t.home / "picked" / "picked.wav", 44100, 2, 0.5);
    QTimer::singleShot(0, t.chooser.get(), [&] {
        t.chooser->selectPath(t.path("picked"));
        t.chooser->okButton()->click();
    });
    addFolder->click();
    ASSERT_EQ(main.session().jobs().count(), 1);
    EXPECT_EQ(main.session().jobs().row(0).caption, "picked.wav");
}

TEST_F(Keyboard, SkinButtonsNameTheirCommandAndKey) {
    open();
    if (main->plainFace()) {
        GTEST_SKIP() << "the build has no default skin";
    }
    checkButtons(*this);
}

TEST_F(Keyboard, PlainButtonsNameTheirCommandAndKey) {
    open([&](Tfm_main& window) { window.setSkinFile(path("nowhere/mp3enc.dll")); });
    ASSERT_EVENTUALLY_EQ(dialogs.errors.size(), 1);
    checkButtons(*this);
}

// Files from the command line, another copy or a drop pass the Add files
// filter: what it would not offer is named in the one box, not listed.
TEST_F(Keyboard, PathsGivenFromOutsidePassTheAddFilesFilter) {
    open();
    const QString good = tone("good.wav");
    const QString upper = tone("LOUD.WAV");
    const QString notes = path("src/notes.txt");
    varnel::test::writeFile(home / "src" / "notes.txt", "not a sound\n");
    const QString bare = path("src/README");
    varnel::test::writeFile(home / "src" / "README", "no extension\n");
    main->addPaths({good, notes, upper, bare});
    ASSERT_EQ(main->session().jobs().count(), 2);
    EXPECT_EQ(main->session().jobs().row(1).caption, "LOUD.WAV");
    ASSERT_EQ(dialogs.informations.size(), 1);
    EXPECT_TRUE(dialogs.informations.first().contains("notes.txt"));
    EXPECT_TRUE(dialogs.informations.first().contains("README"));

    dialogs.informations.clear();
    main->handOver({notes});
    EXPECT_EVENTUALLY_EQ(dialogs.informations.size(), 1);
    EXPECT_EQ(main->session().jobs().count(), 2);
}

// Add files opens in the folder files came from last, also after a restart;
// a folder that has gone since gives way to the nearest one still there.
TEST_F(Keyboard, AddFilesOpensWhereFilesCameFromLast) {
    fs::create_directories(settingsFile().parent_path());
    varnel::test::writeFile(settingsFile(),
                            "[Main]\nAddFilesFolder=" + (home / "src/gone/deeper").string() + "\n");
    open();
    main->AddFiles();
    EXPECT_EQ(dialogs.folderShown, path("src"));

    fs::create_directories(home / "other");
    varnel::test::writeToneWav(home / "other" / "x.wav", 44100, 2, 0.5);
    addFiles({path("other/x.wav")});
    main->AddFiles();
    EXPECT_EQ(dialogs.folderShown, path("other"));
    main->close();

    Tfm_main again(std::make_unique<FileSettingsStore>(), dialogs);
    again.show();
    again.AddFiles();
    EXPECT_EQ(dialogs.folderShown, path("other"));
    again.close();
}

// A folder typed into the output folder box is taken on Enter or when the
// box loses the focus, made when missing; one that cannot be used is refused
// by a box naming it, and the box shows the folder in use again.
TEST_F(Keyboard, TheOutputFolderBoxTakesATypedFolder) {
    open();
    activate();
    varnel::test::writeFile(home / "afile", "a file, not a folder\n");
    struct Case {
        std::string typed;
        bool enter;  // else the focus moves on
        bool taken;
        const char* cause;
    };
    const Case cases[] = {
        {(home / "made/deeper").string(), true, true, ""},
        {(home / "other").string(), false, true, ""},
        {(home / "afile").string(), true, false, "Not a directory"},
        {(home / "afile/below").string(), false, false, "Not a directory"},
        {"relative/folder", true, false, "whole path"},
    };
    QString inUse = main->outputFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.errors.clear();
        main->ed_dir->setFocus();
        main->ed_dir->selectAll();
        QTest::keyClicks(main->ed_dir, QString::fromStdString(c.typed));
        if (c.enter) {
            QTest::keyClick(main->ed_dir, Qt::Key_Return);
        } else {
            main->lv->setFocus();
        }
        if (c.taken) {
            inUse = QString::fromStdString(c.typed);
            EXPECT_TRUE(fs::is_directory(c.typed));
            EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
            EXPECT_NE(varnel::test::readFile(settingsFile()).find("Path=" + c.typed),
                      std::string::npos);
        } else {
            ASSERT_EQ(dialogs.errors.size(), 1);
            EXPECT_TRUE(dialogs.errors.first().contains(QString::fromStdString(c.typed)));
            EXPECT_TRUE(dialogs.errors.first().contains(c.cause))
                << dialogs.errors.first().toStdString();
        }
        EXPECT_EQ(main->outputFolder(), inUse);
        EXPECT_EQ(main->ed_dir->text(), inUse);
    }

    // Typed but not taken when a batch starts: the box shows the folder the
    // batch writes into.
    addFiles({tone("a.wav", 0.3)});
    main->ed_dir->setFocus();
    main->ed_dir->selectAll();
    QTest::keyClicks(main->ed_dir, path("untaken"));
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(main->session().jobs().row(0).status, "Finish");
    EXPECT_TRUE(fs::exists(inUse.toStdString() + "/a.mp3"));
    EXPECT_EQ(main->ed_dir->text(), inUse);
    EXPECT_FALSE(fs::exists(home / "untaken"));
}

// An add of many files tells how far it is and ends at Esc, keeping the rows
// it has added.
TEST_F(Keyboard, AddingManyFilesShowsItsProgressAndEscEndsIt) {
    EXPECT_EQ(Tfm_main::addingText(1234, 2000), "Adding 1,234 of 2,000");
    open();
    activate();
    QStringList files;
    for (int i = 0; i < 30; ++i) {
        files << tone("t" + std::to_string(i) + ".wav", 0.1);
    }
    QStringList shown;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const QString text = main->lb_progress->text();
        if (!text.isEmpty() && (shown.isEmpty() || shown.last() != text)) {
            shown << text;
        }
        if (text == "Adding 5 of 30") {
            watcher.stop();
            press(Qt::Key_Escape);
        }
    });
    watcher.start(0);
    addFiles(files);
    watcher.stop();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().startsWith("Adding ")) << shown.first().toStdString();
    EXPECT_TRUE(shown.endsWith("Adding 5 of 30")) << shown.join('|').toStdString();
    const int rows = main->session().jobs().count();
    EXPECT_GE(rows, 4);
    EXPECT_LE(rows, 5);
    EXPECT_EQ(main->lb_progress->text(), "");
    EXPECT_TRUE(dialogs.informations.isEmpty() && dialogs.errors.isEmpty());

    // The next add is not cancelled by the last one's Esc.
    addFiles(files.mid(0, 3));
    EXPECT_EQ(main->session().jobs().count(), rows + 3);
}

// The tag editor opens on the row chosen in the list.
TEST_F(Keyboard, TagEditorOpensOnTheSelectedRow) {
    std::unique_ptr<Tfm_id3> tags;
    open([&](Tfm_main& window) {
        tags = std::make_unique<Tfm_id3>(window.session().jobs(), &window);
        window.setTagEditor(tags.get());
    });
    addFiles({tone("a.wav"), tone("b.wav"), tone("c.wav")});
    for (const int row : {2, 1, 0}) {
        main->lv->selectRow(row);
        int shownRow = -1;
        QString title;
        QTimer::singleShot(0, tags.get(), [&] {
            auto* list = tags->findChild<QTableWidget*>("lv_id3");
            const QModelIndexList selected = list->selectionModel()->selectedRows();
            shownRow = selected.isEmpty() ? -1 : selected.first().row();
            title = tags->findChild<QLineEdit*>("edt_tatal")->text();
            tags->reject();
        });
        main->dispatch("b_id3");
        EXPECT_EQ(shownRow, row);
        EXPECT_EQ(title.toStdString(), main->session().jobs().row(row).caption);
    }
}

}  // namespace
}  // namespace varnel::gui::test
