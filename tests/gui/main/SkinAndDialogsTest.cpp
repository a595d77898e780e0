#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>

#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "main/JobListView.h"
#include "settings/Tfm_set.h"
#include "tags/Tfm_id3.h"

namespace varnel::gui::test {
namespace {

using SkinAndDialogs = MainWindowFixture;

// Clicks the window where the skin has the named object.
bool clickSkinObject(Tfm_main& main, const QString& name) {
    SkinForm* form = main.Skin1->GetFormObject(&main);
    SkinObject* object = form ? form->FindObject(name) : nullptr;
    if (object == nullptr) {
        return false;
    }
    const SkinRect r = object->GetRect();
    const QPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QWidget* target = main.childAt(centre);
    if (target == nullptr) {
        target = &main;
    }
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&main, centre));
    return true;
}

TEST_F(SkinAndDialogs, ClicksOnTheSkinReachTheCommandTable) {
    open();
    if (main->plainFace()) {
        GTEST_SKIP() << "the build has no default skin";
    }
    ASSERT_TRUE(clickSkinObject(*main, "b_Add"));
    EXPECT_EQ(dialogs.openCount, 1);
    ASSERT_TRUE(clickSkinObject(*main, "Help"));
    EXPECT_TRUE(main->p_help->isVisible());
    main->p_help->hide();
    ASSERT_TRUE(clickSkinObject(*main, "b_Open"));
    EXPECT_EQ(opened, QStringList{main->outputFolder()});
    // The controls sit where the skin keeps room for them.
    SkinForm* form = main->Skin1->GetFormObject(main.get());
    for (QWidget* control : {static_cast<QWidget*>(main->lv), static_cast<QWidget*>(main->scmb),
                             static_cast<QWidget*>(main->ed_dir)}) {
        SkinObject* slot = form->FindObject(control->objectName());
        ASSERT_NE(slot, nullptr) << control->objectName().toStdString();
        const SkinRect r = slot->GetRect();
        EXPECT_EQ(control->geometry(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    }
}

TEST_F(SkinAndDialogs, TheRealSettingsDialogAndTagEditorOpen) {
    openWithRealDialogs();
    // The RealMedia codec list came from the video component at start-up.
    auto* codecs = settings->findChild<QComboBox*>("cmbRMCodecs");
    ASSERT_NE(codecs, nullptr);
    EXPECT_EQ(codecs->count(), main->session().videoFile().CodecCount());
    EXPECT_GT(codecs->count(), 0);

    main->dispatch("Settings");
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the settings do not block";
    settings->close();

    addFiles({tone("a.wav")});
    bool editorShown = false;
    QTimer::singleShot(0, tags.get(), [&] {
        editorShown = tags->isVisible() && QApplication::activeModalWidget() == tags.get();
        tags->reject();
    });
    main->dispatch("b_id3");
    EXPECT_TRUE(editorShown);

    // The command-line memo reaches the window's MP3 encoder as it stands,
    // without Ok: the next batch encodes at the bit rate it names.
    main->dispatch("Settings");
    settings->findChild<QPlainTextEdit*>("txtCommLine")->setPlainText("-b 64");
    settings->findChild<QAbstractButton*>("Cancel")->click();
    main->scmb->setCurrentIndex(0);
    main->session().converter().setOutputFolder((home / "out").string());
    main->dispatch("b_Convert");
    ASSERT_EQ(main->session().jobs().row(0).status, "Finish");
    EXPECT_EQ(varnel::test::probe(home / "out" / "a.mp3")["bit_rate"], "64000");
}

TEST_F(SkinAndDialogs, FilesHandedOverWaitForAModalDialogOrABatchToEnd) {
    open();
    // The window looks again now and then whether the files can go in.
    auto* retry = main->findChild<QTimer*>("handOverRetry");
    ASSERT_NE(retry, nullptr);
    const QString file = tone("late.wav");
    int rowsWhileModal = -1;
    bool lookedAgain = false;
    QDialog modal(main.get());
    QTimer::singleShot(0, &modal, [&] {
        QSignalSpy looked(retry, &QTimer::timeout);
        main->handOver({file});
        lookedAgain = looked.wait(5000);
        rowsWhileModal = main->session().jobs().count();
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(lookedAgain);
    EXPECT_EQ(rowsWhileModal, 0);
    EXPECT_EVENTUALLY_EQ(main->session().jobs().count(), 1);
    // A file handed over during a batch waits for its end: no box holds the
    // batch up, and the file is not lost.
    main->session().converter().setOutputFolder((home / "out").string());
    int rowsWhileConverting = -1;
    lookedAgain = false;
    convertWith([&] {
        QSignalSpy looked(retry, &QTimer::timeout);
        dialogs.informations.clear();
        main->handOver({tone("during.wav")});
        lookedAgain = looked.wait(5000);
        rowsWhileConverting = main->session().jobs().count();
    });
    EXPECT_TRUE(lookedAgain);
    EXPECT_EQ(rowsWhileConverting, 1);
    EXPECT_EQ(dialogs.informations, QStringList{});
    EXPECT_EVENTUALLY_EQ(main->session().jobs().count(), 2);
    EXPECT_EQ(main->session().jobs().row(1).caption, "during.wav");
}

// Files handed over by another copy, with damaged ones of every kind among
// them: every good file is added, and one box names each damaged one.
TEST_F(SkinAndDialogs, FilesHandedOverAroundDamagedOnesAreAllAdded) {
    open();
    QStringList files = {tone("a.wav")};
    const std::vector<std::string> damaged = {"cut.wav", "cut.mp3", "cut.ogg", "cut.wma"};
    for (const std::string& name : damaged) {
        varnel::test::writeCutMediaFile(home / "src" / name, 100);
        files << path("src/" + name);
    }
    files << tone("z.wav");
    // Nothing holds them up: they are added at once.
    main->handOver(files);
    ASSERT_EQ(main->session().jobs().count(), 2);
    EXPECT_EQ(main->session().jobs().row(0).caption, "a.wav");
    EXPECT_EQ(main->session().jobs().row(1).caption, "z.wav");
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    ASSERT_EQ(dialogs.informations.size(), 1);
    for (const std::string& name : damaged) {
        EXPECT_TRUE(dialogs.informations.first().contains(
            QString::fromStdString(name + " this File is not supported. (")))
            << dialogs.informations.first().toStdString();
    }
}

}  // namespace
}  // namespace varnel::gui::test
