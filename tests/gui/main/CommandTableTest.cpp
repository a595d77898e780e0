/*
 * Drives the main window's commands by name through dispatch and checks, from outside the window,
 * what each one did: dialogs asked, targets handed to the desktop, the folder chooser, the tag
 * editor, the settings dialog, the popup that opened and the row count. The fixture's run method
 * reads counters before the dispatch, lets pending events run, closes any chooser or popup that
 * opened, and returns the differences. Because each call cleans up after itself, a test can chain
 * many calls in one window. The tests cover idle runs, exact name matching, targets that are not
 * there, refusals during a batch, menu order and disabled items.
 */
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>

#include "MainWindowFixture.h"
#include "main/JobListView.h"

namespace varnel::gui::test {
namespace {

// Compared whole against dialogs.informations, so any change to the refusal text fails every
// guarded case.
const QString kStopFirst = "Please stop converting first!";

// What a command did, seen from outside the window.
struct Effects {
    int dialogs = 0;  // boxes and file dialogs
    int opened = 0;   // targets handed to the desktop
    bool chooserShown = false;
    // A difference of editor->shown, so a test sees only what this call did.
    int editorShown = 0;
    bool settingsShown = false;
    QString menu;  // the popup that opened
    // Taken relative to the frame's top-left, so the expected point does not depend on where the
    // window sits on the screen.
    QPoint menuAt;
    // The job count after the command, not a difference, so tests compare it with the list's
    // expected size.
    int rows = 0;
};

struct CommandTable : MainWindowFixture {
    // Runs one named command and returns what changed; for example, dialogs.asked() at 3 before
    // and 4 after gives dialogs 1.
    Effects run(const QString& name) {
        Effects e;
        // Hidden first so that settingsShown reflects only this call; otherwise a dialog left open
        // by an earlier call would count again.
        settingsDialog->hide();
        const int dialogsBefore = dialogs.asked();
        const int openedBefore = int(opened.size());
        const int editorBefore = editor->shown;
        // Local, so that it never fires into a later call.
        QTimer closeChooser;
        closeChooser.setSingleShot(true);
        // Captures e by reference; the timer is a local, so it is gone before e is returned.
        QObject::connect(&closeChooser, &QTimer::timeout, [&] {
            e.chooserShown = chooser->isVisible();
            if (e.chooserShown) {
                chooser->cancelButton()->click();
            }
        });
        // A zero timeout fires at the next pass of whatever event loop runs, either one the
        // command enters or the processEvents below, and cancels a visible chooser there.
        closeChooser.start(0);
        main->dispatch(name);
        // Lets the zero timer and other posted events run before the effects are read.
        QCoreApplication::processEvents();
        // A visible popup is recorded and hidden, so the next call starts with no menu open.
        for (QMenu* menu : {main->p_file, main->p_action, main->p_help}) {
            if (menu->isVisible()) {
                e.menu = menu->objectName();
                e.menuAt = menu->pos() - main->frameGeometry().topLeft();
                menu->hide();
            }
        }
        e.dialogs = dialogs.asked() - dialogsBefore;
        e.opened = int(opened.size()) - openedBefore;
        e.editorShown = editor->shown - editorBefore;
        e.settingsShown = settingsDialog->isVisible();
        e.rows = main->session().jobs().count();
        return e;
    }
};

TEST_F(CommandTable, EachNameRunsItsCommandWhenIdle) {
    open();
    addFiles({tone("a.wav"), tone("b.wav")});
    ASSERT_EQ(main->session().jobs().count(), 2);

    // Add's file dialog is seen as one more openCount, not through Effects.
    int openBefore = dialogs.openCount;
    run("b_Add");
    EXPECT_EQ(dialogs.openCount, openBefore + 1);

    main->lv->selectRow(0);
    EXPECT_EQ(run("b_Remove").rows, 1);

    // Answering No to the Clear question: one dialog is asked and the remaining row is kept.
    dialogs.answerYes = false;
    Effects clear = run("b_Clear");
    EXPECT_EQ(clear.dialogs, 1);
    EXPECT_EQ(clear.rows, 1);

    EXPECT_TRUE(run("b_dir").chooserShown);
    EXPECT_EQ(run("b_id3").editorShown, 1);
    EXPECT_TRUE(run("Settings").settingsShown);
    EXPECT_EQ(run("b_Open").opened, 1);
    EXPECT_EQ(opened.last(), main->outputFolder());
    EXPECT_EQ(run("Helpp").opened, 1);
    EXPECT_TRUE(opened.last().endsWith("help/varnel.html")) << opened.last().toStdString();
    // The help page must exist at the path that was opened.
    EXPECT_TRUE(QFile::exists(opened.last())) << "the help page is where the window looks";

    struct Popup {
        const char* name;
        const char* menu;
        QPoint at;
    };
    // Offsets are relative to the frame, as run computes them; for example, p_file opens at 12,66.
    for (const Popup& p : {Popup{"file", "p_file", {12, 66}}, Popup{"Action", "p_action", {52, 66}},
                           Popup{"Help", "p_help", {232, 66}}}) {
        Effects e = run(p.name);
        EXPECT_EQ(e.menu, p.menu) << p.name;
        EXPECT_EQ(e.menuAt, p.at) << p.name;
    }

    // Names are compared exactly; anything else does nothing at all.
    for (const char* name : {"b_add", "B_Add", "", "pb", "lv", "b_Add ", "Varnel"}) {
        Effects e = run(name);
        EXPECT_EQ(e.dialogs, 0) << name;
        EXPECT_EQ(e.opened, 0) << name;
        EXPECT_FALSE(e.chooserShown) << name;
        EXPECT_EQ(e.editorShown, 0) << name;
        EXPECT_TRUE(e.menu.isEmpty()) << name;
        // One row is left after Remove and the declined Clear.
        EXPECT_EQ(e.rows, 1) << name;
    }
}

// The desktop's opener is started and left alone, so what would make it fail
// unseen is told before: an output folder no conversion has made yet, and a
// help page that is not where the program looks.
TEST_F(CommandTable, OpeningWhatIsNotThereIsTold) {
    open();
    const QString missing = path("not yet");
    // A folder under the temporary home that is never created.
    main->session().converter().setOutputFolder(missing.toStdString());
    dialogs.errors.clear();
    EXPECT_EQ(run("b_Open").opened, 0);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().contains(missing)) << dialogs.errors.first().toStdString();
    EXPECT_TRUE(dialogs.errors.first().contains("does not exist"));

    // An empty data directory, so the help page is not at the path the window looks at.
    varnel::test::TempDir emptyData;
    const char* before = std::getenv("VARNEL_DATA_DIR");
    const std::string saved = before ? before : "";
    ::setenv("VARNEL_DATA_DIR", emptyData.path().c_str(), 1);
    dialogs.errors.clear();
    const Effects help = run("Helpp");
    // The Content item reaches the same help page by a second route and gives the second error.
    QAction* content = main->p_help->findChild<QAction*>("Help3");
    content->trigger();
    // The variable is restored before any check, since a failing ASSERT below would return without
    // restoring it.
    if (before) {
        ::setenv("VARNEL_DATA_DIR", saved.c_str(), 1);
    } else {
        ::unsetenv("VARNEL_DATA_DIR");
    }
    EXPECT_EQ(help.opened, 0);
    // One error comes from the Helpp command and one from Content; each names the page under the
    // empty data directory.
    ASSERT_EQ(dialogs.errors.size(), 2);
    for (const QString& error : dialogs.errors) {
        EXPECT_TRUE(
            error.contains(QString::fromStdString(emptyData.path().string()) + "/help/varnel.html"))
            << error.toStdString();
    }
    EXPECT_EQ(opened.size(), 0);
}

TEST_F(CommandTable, GuardedCommandsRefuseDuringABatchAndTheOthersWork) {
    open();
    addFiles({tone("a.wav", 2.0), tone("b.wav")});
    main->lv->selectAll();
    struct Case {
        const char* name;
        bool refused;
    };
    // The six commands that change the list or its tags are refused; the other six only open
    // something and work during the batch.
    const Case cases[] = {{"b_Add", true},     {"b_AddFolder", true}, {"b_Remove", true},
                          {"b_Clear", true},   {"b_dir", true},       {"b_id3", true},
                          {"Settings", false}, {"b_Open", false},     {"Helpp", false},
                          {"file", false},     {"Action", false},     {"Help", false}};
    convertWith([&] {
        ASSERT_TRUE(main->converting());
        for (const Case& c : cases) {
            // Cleared for each case, so the check sees only this command's messages.
            dialogs.informations.clear();
            Effects e = run(c.name);
            if (c.refused) {
                EXPECT_EQ(dialogs.informations, QStringList{kStopFirst}) << c.name;
                // The refusal is itself the one dialog; a second one would mean the command went
                // ahead.
                EXPECT_EQ(e.dialogs, 1) << c.name << ": nothing but the refusal";
                EXPECT_FALSE(e.chooserShown) << c.name;
                EXPECT_EQ(e.editorShown, 0) << c.name;
            } else {
                EXPECT_TRUE(dialogs.informations.isEmpty()) << c.name;
                // Each unguarded name shows one effect: an opened target, the settings dialog or a
                // popup.
                EXPECT_TRUE(e.opened == 1 || e.settingsShown || !e.menu.isEmpty()) << c.name;
            }
            // Both rows stay for every case, refused or not.
            EXPECT_EQ(e.rows, 2) << c.name;
        }
        // The menus: p_action's items refuse with the message, p_file's Remove
        // and Clear do nothing and say nothing, the Delete key refuses.
        const auto trigger = [&](QMenu* menu, const char* item) {
            dialogs.informations.clear();
            menu->findChild<QAction*>(item)->trigger();
            return dialogs.informations;
        };
        for (const char* item : {"AddFile1", "AddFolder1", "ID31", "Remove1", "Clear1"}) {
            EXPECT_EQ(trigger(main->p_action, item), QStringList{kStopFirst}) << item;
        }
        for (const char* item : {"AddFile2", "AddFolder2"}) {
            EXPECT_EQ(trigger(main->p_file, item), QStringList{kStopFirst}) << item;
        }
        for (const char* item : {"Remove2", "Clear2"}) {
            EXPECT_TRUE(trigger(main->p_file, item).isEmpty()) << item;
        }
        dialogs.informations.clear();
        QTest::keyClick(main->lv, Qt::Key_Delete);
        EXPECT_EQ(dialogs.informations, QStringList{kStopFirst});
        EXPECT_EQ(main->session().jobs().count(), 2);
        // Ends the batch inside the callback; the checks after convertWith expect it to be over.
        main->dispatch("b_Stop");
    });
    EXPECT_FALSE(main->converting());
    EXPECT_EQ(main->session().jobs().row(1).status, "Unconvert") << "Stop ends the batch";
}

TEST_F(CommandTable, MenusCarryTheirItemsInOrder) {
    open();
    const auto items = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions()) {
            // Hidden actions are skipped, so HomePage and its separator show only while visible;
            // separators read as "-".
            if (action->isVisible()) {
                list << (action->isSeparator() ? QString("-")
                                               : action->objectName() + "=" + action->text());
            }
        }
        return list;
    };
    EXPECT_EQ(
        items(main->p_action),
        (QStringList{"AddFile1=Add File", "AddFolder1=Add Folder", "-", "ID31=ID3 Edit", "-",
                     "Remove1=Remove", "Clear1=Clear", "-", "Convert1=Convert", "Stop1=Stop"}));
    EXPECT_EQ(items(main->p_file),
              (QStringList{"AddFile2=Add File", "AddFolder2=Add Folder", "-", "Remove2=Remove",
                           "Clear2=Clear", "-", "Quit2=Quit"}));
    // HomePage shows only when the build was given an address.
    main->setHomePage(QString());
    EXPECT_EQ(items(main->p_help), (QStringList{"Help3=Content", "-", "About2=About"}));
    main->setHomePage("https://varnel.test/");
    EXPECT_EQ(items(main->p_help),
              (QStringList{"Help3=Content", "-", "HomePage1=HomePage", "-", "About2=About"}));
    main->p_help->findChild<QAction*>("HomePage1")->trigger();
    EXPECT_EQ(opened, QStringList{"https://varnel.test/"});
    main->p_help->findChild<QAction*>("About2")->trigger();
    EXPECT_TRUE(about->isVisible());
    // About opens without being modal, so no modal widget is active.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace varnel::gui::test

namespace varnel::gui::test {
namespace {

// The menus show disabled what would do nothing now: Remove with no row
// selected, Clear and Convert on an empty list, Stop while no batch runs.
TEST_F(CommandTable, ItemsThatCannotActAreShownDisabled) {
    open();
    const auto enabledIn = [](QMenu* menu) {
        // Read while the menu is popped up, then hidden, so each call reads the states as a user
        // opening the menu would.
        menu->popup(QPoint(0, 0));
        QStringList names;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled()) {
                names << action->objectName();
            }
        }
        menu->hide();
        return names;
    };
    // With an empty list, Remove, Clear, Convert and Stop are disabled.
    EXPECT_EQ(enabledIn(main->p_action), (QStringList{"AddFile1", "AddFolder1", "ID31"}));
    EXPECT_EQ(enabledIn(main->p_file), (QStringList{"AddFile2", "AddFolder2", "Quit2"}));

    addFiles({tone("a.wav", 5.0)});
    // A row but no selection: Clear and Convert become enabled, Remove does not.
    main->lv->clearSelection();
    EXPECT_EQ(enabledIn(main->p_action),
              (QStringList{"AddFile1", "AddFolder1", "ID31", "Clear1", "Convert1"}));
    main->lv->selectRow(0);
    EXPECT_EQ(enabledIn(main->p_file),
              (QStringList{"AddFile2", "AddFolder2", "Remove2", "Clear2", "Quit2"}));

    main->session().converter().setOutputFolder((home / "out").string());
    QStringList during;
    convertWith([&] {
        during = enabledIn(main->p_action);
        // Stops the batch from inside, once the states have been read.
        main->StopConverting();
    });
    EXPECT_TRUE(during.contains("Stop1")) << during.join(' ').toStdString();
}

}  // namespace
}  // namespace varnel::gui::test
