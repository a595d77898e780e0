/*
 * Drives the main window through its fixture. Each case opens it, sometimes after writing a
 * settings file first, adds tone files through stubbed dialogs, and presses buttons by name with
 * dispatch or by calling the slots directly. It then checks the job list, the status label, the
 * progress width, the settings file and the dialog texts recorded. A batch started by
 * dispatch("b_Convert") or ConvertAll returns only once it has ended, so what happens during a run
 * is watched inside convertWith's callback or by a 5 ms QTimer sampler that fires while the batch
 * runs. Jobs=1 or Jobs=2 in the settings sets how many rows convert at once.
 */
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "main/JobListView.h"
#include "skinfile/SkinLook.h"
#include "skinfile/model/SkinArchive.h"

namespace fs = std::filesystem;

namespace varnel::gui::test {
namespace {

// Collects the Status field of every job row in list order, so a whole list can be compared in one
// expectation; an empty list gives an empty QStringList.
QStringList statuses(Tfm_main& main) {
    QStringList list;
    for (int i = 0; i < main.session().jobs().count(); ++i) {
        list << QString::fromStdString(main.session().jobs().row(i).status);
    }
    return list;
}

using MainWindow = MainWindowFixture;

TEST_F(MainWindow, StartsWithDefaultsWhenThereIsNoSettingsFile) {
    open();
    EXPECT_EQ(main->windowTitle(), "Varnel V1.01");
    EXPECT_EQ(main->outputFolder(), path("Music"));
    EXPECT_EQ(main->ed_dir->text(), path("Music"));
    const FadeSettings& fades = main->session().converter().fades();
    EXPECT_FALSE(fades.fadeIn);
    EXPECT_FALSE(fades.fadeOut);
    // With no settings file both fades default to 17 seconds; the closing case below relies on
    // this when it expects Intime=17.
    EXPECT_EQ(fades.fadeInSeconds, 17);
    EXPECT_EQ(fades.fadeOutSeconds, 17);
    EXPECT_FALSE(fs::exists(settingsFile())) << "starting writes nothing";

    QStringList formats;
    for (int i = 0; i < main->scmb->count(); ++i) {
        formats << main->scmb->itemText(i);
    }
    // Eight targets in this order, with index 0 (MP3) chosen, which is why every batch below
    // produces .mp3 outputs.
    EXPECT_EQ(formats, (QStringList{"MP3", "WAV", "WMA", "OGG", "RM", "FLAC", "Opus", "M4A"}));
    EXPECT_EQ(main->scmb->currentIndex(), 0);

    // Both boxes framed in the skin's border colour, the combo's arrow in its
    // text colour on a flat button, as the dialogs draw theirs. The border is
    // what is drawn.
    const auto& colours = main->Skin1->description()->windows;
    const QColor border = QColor::fromRgba(colours.border);
    EXPECT_EQ(main->scmb->arrowColor(), QColor::fromRgba(colours.text));
    EXPECT_EQ(main->scmb->buttonColor(), QColor::fromRgba(colours.field));
    // The static_casts give the initializer list a single element type, QWidget*, for the combo
    // and the line edit.
    for (QWidget* box : {static_cast<QWidget*>(main->scmb), static_cast<QWidget*>(main->ed_dir)}) {
        const QImage image = box->grab().toImage();
        // Pixel (0, middle) lies on the left edge and (width / 3, 0) on the top edge, so both
        // edges must be painted in the border colour.
        const int middle = image.height() / 2;
        EXPECT_EQ(image.pixelColor(0, middle), border) << box->objectName().toStdString();
        EXPECT_EQ(image.pixelColor(image.width() / 3, 0), border)
            << box->objectName().toStdString();
    }

    const QStringList headers = {"File Title", "File Path", "Time", "Size", "Status"};
    int total = 0;
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(main->lv->model()->headerData(column, Qt::Horizontal).toString(),
                  headers[column]);
        total += main->lv->columnWidth(column);
    }
    // Title, time and size keep their widths; the status column shows its
    // longest word whole, and the path column gives up the room.
    EXPECT_EQ(main->lv->columnWidth(0), 112);
    EXPECT_EQ(main->lv->columnWidth(2), 68);
    EXPECT_EQ(main->lv->columnWidth(3), 68);
    EXPECT_GE(main->lv->columnWidth(4),
              main->lv->fontMetrics().horizontalAdvance(QStringLiteral("Converting")) + 8);
    // 112 + 122 + 68 + 68 + 70 = 440 in all. With 112, 68 and 68 fixed, path and status share 192,
    // so a status column wider than 70 makes the path column narrower by as much.
    EXPECT_EQ(total, 112 + 122 + 68 + 68 + 70);
    EXPECT_EQ(main->lv->geometry(), QRect(14, 100, 444, 201));
    EXPECT_TRUE(main->lv->showGrid());
    EXPECT_FALSE(main->lv->horizontalHeader()->sectionsClickable());
    EXPECT_EQ(main->lv->selectionMode(), QAbstractItemView::ExtendedSelection);
    // An empty bar on open: no batch has run.
    EXPECT_EQ(main->progressWidth(), 0);
}

TEST_F(MainWindow, ProgressBarWidthFollowsTheValueOnlyDuringABatch) {
    open();
    addFiles({tone("a.wav")});
    // Outside a batch the value is ignored and the bar stays at zero.
    main->ShowProgress(5000);
    EXPECT_EQ(main->progressWidth(), 0) << "no batch: an empty bar";
    struct Case {
        int value;
        int width;
    };
    // The widths match value × 437 / 10000, rounded and clamped to 0..437: 5000 gives 218.5 → 219,
    // 12 gives 0.52 → 1, 1 gives 0.04 → 0, 9989 gives 436.5 → 437, while 20000 and -40 are clamped
    // to 437 and 0.
    const Case cases[] = {{5000, 219}, {20000, 437}, {10000, 437}, {0, 0},
                          {1, 0},      {12, 1},      {-40, 0},     {9989, 437}};
    convertWith([&] {
        for (const Case& c : cases) {
            main->ShowProgress(c.value);
            EXPECT_EQ(main->progressWidth(), c.width) << c.value;
        }
        // Stopping inside the callback ends the batch, and that end must empty the bar again.
        main->StopConverting();
    });
    EXPECT_EQ(main->progressWidth(), 0) << "the end of a batch empties the bar";
}

TEST_F(MainWindow, BatchConvertsIntoTheChosenFolderNotTheTypedOne) {
    // One row at a time, so that the status line names each row in turn.
    fs::create_directories(settingsFile().parent_path());
    // Jobs=1 runs one row at a time, so the status line's first three words go through "1 of 3",
    // "2 of 3" and "3 of 3".
    varnel::test::writeFile(settingsFile(), "[Main]\nJobs=1\n");
    open();
    fs::create_directories(home / "chosen");
    // The folder picked through the b_dir chooser is shown in the box and written to the settings
    // file at once as Path=.
    pickInChooser("b_dir", path("chosen"));
    EXPECT_EQ(main->ed_dir->text(), path("chosen"));
    EXPECT_NE(varnel::test::readFile(settingsFile()).find("Path=" + (home / "chosen").string()),
              std::string::npos);

    // What the user types into the box is shown, never used.
    main->ed_dir->clear();
    QTest::keyClicks(main->ed_dir, path("typed"));
    addFiles({tone("one.wav"), tone("two.wav"), tone("three.wav")});
    QStringList rowTexts;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { rowTexts << main->lb_progress->text().section(' ', 0, 2); });
    sampler.start(5);
    main->dispatch("b_Convert");
    sampler.stop();

    EXPECT_EQ(statuses(*main), (QStringList{"Finish", "Finish", "Finish"}));
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) {
        const fs::path output = home / "chosen" / name;
        ASSERT_TRUE(fs::exists(output)) << name;
        EXPECT_EQ(varnel::test::probe(output)["codec_name"], "mp3") << name;
    }
    // Nothing is created at the typed path, so the outputs came only from the chosen folder.
    EXPECT_FALSE(fs::exists(home / "typed"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_TRUE(rowTexts.contains("1 of 3")) << rowTexts.join('|').toStdString();
    EXPECT_TRUE(rowTexts.contains("3 of 3")) << rowTexts.join('|').toStdString();
    // The status line is emptied when the batch ends.
    EXPECT_EQ(main->lb_progress->text(), "");
}

TEST_F(MainWindow, ClosingDuringABatchStopsItAndWritesTheFades) {
    // One row at a time: the second row has not started when the window closes.
    fs::create_directories(settingsFile().parent_path());
    varnel::test::writeFile(settingsFile(), "[Main]\nJobs=1\n");
    open();
    // a.wav lasts 3 seconds, so with Jobs=1 the first row is still converting when close is called
    // and b.wav never starts.
    addFiles({tone("a.wav", 3.0), tone("b.wav")});
    main->session().converter().setOutputFolder((home / "out").string());
    convertWith([&] {
        // The fades are changed in memory during the run. The expected In=1, Out=0, Intime=17 (the
        // default) and Outtime=5 show that closing writes the current values.
        FadeSettings& fades = main->session().converter().fades();
        fades.fadeIn = true;
        fades.fadeOutSeconds = 5;
        main->close();
        // Closing stops the batch before close returns.
        EXPECT_FALSE(main->converting());
    });
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "closing asks nothing";
    EXPECT_EQ(statuses(*main).last(), "Unconvert") << "the batch stopped";
    const std::string ini = varnel::test::readFile(settingsFile());
    for (const char* line : {"In=1", "Out=0", "Intime=17", "Outtime=5"}) {
        EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
    }
}

TEST_F(MainWindow, AddFilesAndFoldersThroughTheDialogs) {
    open();
    // One source is not audio and one is zero bytes; both must be refused with their own reasons.
    varnel::test::writeFile(home / "src" / "broken.mp3", "not audio at all");
    varnel::test::writeFile(home / "src" / "empty.wav", "");
    addFiles({tone("a.wav"), path("src/broken.mp3"), path("src/empty.wav"), tone("b.wav")});
    // Nine filters are offered, the first a combined pattern that begins with the mp3 and wav
    // extensions.
    EXPECT_EQ(dialogs.filtersShown.size(), 9);
    EXPECT_TRUE(dialogs.filtersShown.first().startsWith("All Supported Files (*.mp3 *.wav"));
    // Only a.wav and b.wav become rows; the two bad files are left out and reported together in a
    // single box.
    EXPECT_EQ(main->session().jobs().count(), 2);
    // One box names every file that could not be taken.
    ASSERT_EQ(dialogs.informations.size(), 1);
    EXPECT_TRUE(dialogs.informations.first().contains("broken.mp3 this File is not supported."));
    EXPECT_TRUE(dialogs.informations.first().contains("empty.wav: the file is empty"))
        << dialogs.informations.first().toStdString();

    // Cancelled dialogs add nothing.
    addFiles({});
    pickInChooser("AddFolder", "");
    QMetaObject::invokeMethod(
        main.get(), [&] {}, Qt::DirectConnection);
    EXPECT_EQ(main->session().jobs().count(), 2);

    fs::create_directories(home / "folder");
    varnel::test::writeToneWav(home / "folder" / "x.wav", 44100, 1, 0.5);
    // y.WAV has an upper-case extension and is still taken, while notes.txt is not, so the count
    // grows from 2 to 4.
    varnel::test::writeToneWav(home / "folder" / "y.WAV", 44100, 1, 0.5);
    varnel::test::writeFile(home / "folder" / "notes.txt", "text");
    QString caption;
    // The zero-delay timer fires while AddFolder waits on the chooser, so the caption is read and
    // the folder accepted from inside the dialog.
    QTimer::singleShot(0, chooser.get(), [&] {
        caption = chooser->windowTitle();
        chooser->selectPath(path("folder"));
        chooser->okButton()->click();
    });
    main->AddFolder();
    EXPECT_EQ(caption, "Add File Directory");
    EXPECT_EQ(main->session().jobs().count(), 4);
    EXPECT_EQ(main->outputFolder(), path("Music")) << "adding mode stores no output folder";
    // Add files remembers its folder; no output folder is written.
    EXPECT_EQ(varnel::test::readFile(settingsFile()).find("\nPath="), std::string::npos);
}

TEST_F(MainWindow, ClearAsksAndOnlyYesClears) {
    open();
    // With no rows, ClearList returns without showing a question.
    main->ClearList();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "an empty list asks nothing";
    addFiles({tone("a.wav"), tone("b.wav")});
    // A No answer keeps both rows; only the later Yes empties the session's jobs and the view's
    // model.
    dialogs.answerYes = false;
    main->dispatch("b_Clear");
    EXPECT_EQ(main->session().jobs().count(), 2);
    dialogs.answerYes = true;
    main->dispatch("b_Clear");
    EXPECT_EQ(main->session().jobs().count(), 0);
    EXPECT_EQ(main->lv->model()->rowCount(), 0);
    // One question for each press, both with the same text.
    ASSERT_EQ(dialogs.questions.size(), 2);
    EXPECT_EQ(
        dialogs.questions.first(),
        "Are you sure to remove all the files from filelist?\nNot delete from your computer.");
    EXPECT_TRUE(fs::exists(home / "src" / "a.wav")) << "files on disk stay";
}

TEST_F(MainWindow, DroppedFilesAndFoldersAreAddedAndDeleteRemovesSelectedRows) {
    open();
    fs::create_directories(home / "dropped");
    varnel::test::writeToneWav(home / "dropped" / "z.wav", 44100, 1, 0.5);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(tone("a.wav")), QUrl::fromLocalFile(tone("b.wav")),
                  QUrl::fromLocalFile(path("dropped")), QUrl("https://example.org/x.mp3")});
    QWidget* target = main->lv->viewport();
    const QPoint at(40, 40);
    // Enter, move and drop are sent in the order a real drag delivers them to the viewport.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(main->session().jobs().count(), 3);
    EXPECT_EQ(main->session().jobs().row(2).caption, "z.wav");

    // Text alone is not something to add.
    QMimeData text;
    // Mime data with text and no URLs is refused at enter, so no drop would follow.
    text.setText("hello");
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &refused);
    EXPECT_FALSE(refused.isAccepted());

    // During a batch a drop is refused like Add files: the box, and no rows.
    QMimeData late;
    late.setUrls({QUrl::fromLocalFile(tone("late.wav"))});
    main->session().converter().setOutputFolder((home / "out").string());
    convertWith([&] {
        ASSERT_TRUE(main->converting());
        // Cleared so that only the refusal of the drop is compared.
        dialogs.informations.clear();
        // A drag is taken in as always; only the drop refuses.
        QDragEnterEvent enterDuring(at, Qt::CopyAction, &late, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enterDuring);
        QDropEvent during(QPointF(at), Qt::CopyAction, &late, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &during);
        EXPECT_EQ(dialogs.informations, QStringList{"Please stop converting first!"});
        EXPECT_EQ(main->session().jobs().count(), 3);
        // Stopping ends the batch so that convertWith can return.
        main->StopConverting();
    });
    ASSERT_EQ(main->session().jobs().count(), 3);

    // Rows 0 and 2 (a.wav and z.wav) are selected together under ExtendedSelection; Delete removes
    // both and leaves b.wav.
    main->lv->selectRow(0);
    main->lv->selectionModel()->select(main->lv->model()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(main->lv, Qt::Key_Delete);
    ASSERT_EQ(main->session().jobs().count(), 1);
    EXPECT_EQ(main->session().jobs().row(0).caption, "b.wav");
    EXPECT_EQ(main->lv->model()->index(0, 0).data().toString(), "b.wav");
    // The path column may cut a path; its tooltip holds it whole.
    EXPECT_EQ(main->lv->model()->index(0, 1).data(Qt::ToolTipRole).toString(), path("src/b.wav"));
}

// Convert pressed while files are still being listed waits for the add to end
// and converts every row once: never the rows listed so far, then all of them
// again at the next Convert.
TEST_F(MainWindow, ConvertDuringAnAddWaitsForEveryFileAndConvertsEachOnce) {
    open();
    main->session().converter().setOutputFolder((home / "out").string());
    QStringList files;
    QStringList expected;
    // Twelve short sources of 0.2 seconds each, and the mp3 names expected from them.
    for (int i = 0; i < 12; ++i) {
        files << tone("t" + std::to_string(i) + ".wav", 0.2);
        expected << QStringLiteral("t%1.mp3").arg(i);
    }
    int rowsAtConvert = -1;
    QString waiting;
    // The zero-delay timer fires while addFiles is still listing. It records how many rows exist
    // so far and presses Convert, which must only show the waiting text and not start yet.
    QTimer::singleShot(0, main.get(), [&] {
        rowsAtConvert = main->session().jobs().count();
        main->dispatch("b_Convert");
        waiting = main->lb_progress->text();
        EXPECT_FALSE(main->converting());
    });
    addFiles(files);
    // A count from 0 to 11 proves that the Convert came before all twelve files were listed.
    ASSERT_GE(rowsAtConvert, 0) << "the Convert did not come during the add";
    ASSERT_LT(rowsAtConvert, 12) << "the Convert did not come during the add";
    EXPECT_EQ(waiting, "Adding files: converting starts when all are listed");
    // The run starts only after the add ends, so this polls for up to 60 seconds until all twelve
    // rows read Finish.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return statuses(*main) == QStringList(12, "Finish"); }, 60000))
        << statuses(*main).join(' ').toStdString();
    QStringList outputs;
    for (const auto& entry : fs::directory_iterator(home / "out")) {
        outputs << QString::fromStdString(entry.path().filename().string());
    }
    // Both lists are sorted because directory_iterator gives no defined order.
    outputs.sort();
    expected.sort();
    EXPECT_EQ(outputs, expected);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

// With "Keep going past a file that fails" off, the run ends at the failure.
TEST_F(MainWindow, AFailedRowReadsFailedAndTheBoxNamesTheFile) {
    fs::create_directories(settingsFile().parent_path());
    // KeepGoing=0 makes the run end at the first failure.
    varnel::test::writeFile(settingsFile(), "[Main]\nKeepGoing=0\n");
    open();
    const QString gone = tone("gone.wav");
    addFiles({tone("a.wav"), gone});
    // The source is deleted after it has been listed, so its row fails only at conversion time,
    // after a.wav has finished.
    fs::remove(gone.toStdString());
    main->session().converter().setOutputFolder((home / "out").string());
    main->ConvertAll();
    EXPECT_EQ(statuses(*main), (QStringList{"Finish", "Failed"}));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().contains(gone)) << dialogs.errors.first().toStdString();
    EXPECT_FALSE(main->converting());
    // A failed end also leaves the window not converting and the bar empty.
    EXPECT_EQ(main->progressWidth(), 0);
}

TEST_F(MainWindow, WithoutItsSkinTheWindowOpensWithPlainButtons) {
    // The callback runs before the window opens and points it at a skin path that does not exist.
    open([&](Tfm_main& window) { window.setSkinFile(path("nowhere/mp3enc.dll")); });
    // Exactly one error box, naming the missing skin path.
    ASSERT_EVENTUALLY_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors.first().contains(path("nowhere/mp3enc.dll")))
        << dialogs.errors.first().toStdString();
    EXPECT_TRUE(main->plainFace());
    EXPECT_TRUE(main->isVisible());
    // Each of these fourteen buttons must exist, be visible and stay clear of the job list.
    for (const char* name :
         {"file", "Action", "Settings", "Help", "b_Add", "b_AddFolder", "b_Remove", "b_Clear",
          "b_id3", "b_Convert", "b_Stop", "b_dir", "b_Open", "Helpp"}) {
        auto* button = main->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        EXPECT_FALSE(button->geometry().intersects(main->lv->geometry())) << name;
    }
    main->findChild<QPushButton*>("b_Add")->click();
    // b_Add still opens the file dialog once, and b_Open opens the output folder.
    EXPECT_EQ(dialogs.openCount, 1);
    main->findChild<QPushButton*>("b_Open")->click();
    EXPECT_EQ(opened, QStringList{main->outputFolder()});

    addFiles({tone("a.wav", 2.0)});
    main->session().converter().setOutputFolder((home / "out").string());
    convertWith([&] {
        main->ShowProgress(5000);
        // The plain face draws the bar too: 5000 gives 219 pixels, and the pb widget has the same
        // width.
        EXPECT_EQ(main->progressWidth(), 219);
        EXPECT_EQ(main->findChild<QWidget*>("pb")->width(), 219);
    });
    EXPECT_EQ(statuses(*main), QStringList{"Finish"});
}

// A skin without the progress objects still gives a working window: the
// batch runs, only the bar is not drawn.
TEST_F(MainWindow, ASkinWithoutAProgressBarStillConverts) {
    // A minimal skin description that gives only the form's size, with no progress objects.
    const std::string description = "varnel-skin 1\n[form Varnel]\nsize = 522 419\n";
    const std::string skin = (home / "bare.dll").string();
    // The archive holds a single entry, skin.ini, made from the description's bytes.
    skinfile::writeSkinZip(skin,
                           {{"skin.ini", skinfile::Bytes(description.begin(), description.end())}});
    open([&](Tfm_main& window) { window.setSkinFile(QString::fromStdString(skin)); });
    // The skin loads without error, so the window is skinned and not on the plain face.
    EXPECT_FALSE(main->plainFace());
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    addFiles({tone("a.wav", 2.0)});
    main->session().converter().setOutputFolder((home / "out").string());
    bool converting = false;
    convertWith([&] {
        converting = main->converting();
        main->ShowProgress(5000);  // nothing to draw into
    });
    EXPECT_TRUE(converting);
    EXPECT_EQ(statuses(*main), QStringList{"Finish"});
    EXPECT_TRUE(fs::exists(home / "out" / "a.mp3"));
}

TEST_F(MainWindow, ASettingTheBatchCannotUseIsReportedOnceAfterTheBatch) {
    fs::create_directories(settingsFile().parent_path());
    varnel::test::writeFile(settingsFile(),
                            "[Main]\nPath=" + (home / "out").string() + "\n[mp3]\nbitrate=99999\n");
    open();
    addFiles({tone("one.wav"), tone("two.wav")});
    dialogs.informations.clear();
    int shownDuringTheBatch = -1;
    // Counts the boxes shown while the batch runs; none are expected until it has ended.
    convertWith([&] { shownDuringTheBatch = int(dialogs.informations.size()); });

    EXPECT_EQ(shownDuringTheBatch, 0);
    EXPECT_EQ(statuses(*main), (QStringList{"Finish", "Finish"}));
    ASSERT_EQ(dialogs.informations.size(), 1) << dialogs.informations.join('\n').toStdString();
    // The single box quotes the setting as "bitrate = 99999" and names the settings file.
    EXPECT_TRUE(dialogs.informations.front().contains("bitrate = 99999"));
    EXPECT_TRUE(
        dialogs.informations.front().contains(QString::fromStdString(settingsFile().string())));
}

TEST_F(MainWindow, RowsConvertAtOnceWithTheWholeBatchOnTheBar) {
    std::filesystem::create_directories(settingsFile().parent_path());
    varnel::test::writeFile(settingsFile(), "[Main]\nJobs=2\n");
    open();
    // Two rows of 20 seconds and one of 2 seconds, with Jobs=2, so two rows convert together.
    addFiles({tone("a.wav", 20.0), tone("b.wav", 20.0), tone("c.wav", 2.0)});
    main->session().converter().setOutputFolder((home / "out").string());
    int mostAtOnce = 0;
    QList<int> widths;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!main->converting()) {
            return;
        }
        int converting = 0;
        for (int row = 0; row < main->lv->model()->rowCount(); ++row) {
            // Column 4 holds the status text; each comparison adds 1 or 0 to the count.
            converting += main->lv->model()->index(row, 4).data().toString() == "Converting";
        }
        mostAtOnce = std::max(mostAtOnce, converting);
        // Widths are recorded only while converting, so the zero at the end is not among them.
        widths << main->progressWidth();
    });
    sampler.start(5);
    main->dispatch("b_Convert");
    sampler.stop();

    EXPECT_EQ(mostAtOnce, 2);
    EXPECT_EQ(statuses(*main), (QStringList{"Finish", "Finish", "Finish"}));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    // The bar shows the whole batch: it never falls back when a row ends and
    // the next starts, and it gets past a third only once the first rows are well on.
    ASSERT_FALSE(widths.isEmpty());
    QStringList shown;
    for (int width : widths) {
        shown << QString::number(width);
    }
    // is_sorted checks the widths never decrease from one sample to the next.
    EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end())) << shown.join(' ').toStdString();
    // 437 / 2 is 218 in integer division, so the last width sampled must be at least 219.
    EXPECT_GT(widths.last(), 437 / 2);
    EXPECT_EQ(main->progressWidth(), 0);
}

// Stops (or closes the window) once two rows run at once and some sound is
// written: both running rows end as a stopped row does, the third never starts.
void endDuringRowsAtOnce(MainWindowFixture& f, bool closing) {
    // Jobs=2 lets the two 60-second rows run together while the 1-second third row waits.
    std::filesystem::create_directories(f.settingsFile().parent_path());
    varnel::test::writeFile(f.settingsFile(), "[Main]\nJobs=2\n");
    f.open();
    f.addFiles({f.tone("a.wav", 60.0), f.tone("b.wav", 60.0), f.tone("c.wav", 1.0)});
    const fs::path out = f.home / "out";
    Tfm_main& main = *f.main;
    main.session().converter().setOutputFolder(out.string());
    QString shownWhileRunning;
    bool ended = false;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Acts only once, when both first rows read Converting and the bar has moved off zero,
        // that is, once some sound has been written.
        if (ended || statuses(main).mid(0, 2) != QStringList{"Converting", "Converting"} ||
            main.progressWidth() == 0) {
            return;
        }
        ended = true;
        shownWhileRunning = main.lb_progress->text();
        if (closing) {
            main.close();
        } else {
            // The rows still end after the Stop: the list is not to be changed yet.
            f.dialogs.informations.clear();
            // After the Stop, Remove and Clear must each be refused with one box, giving the two
            // identical informations checked at the end.
            main.dispatch("b_Stop");
            main.lv->selectAll();
            main.dispatch("b_Remove");
            main.dispatch("b_Clear");
        }
    });
    sampler.start(5);
    main.dispatch("b_Convert");
    sampler.stop();

    ASSERT_TRUE(ended);
    // Both rows that run are named.
    EXPECT_TRUE(shownWhileRunning.startsWith("rows 1 and 2 of 3"))
        << shownWhileRunning.toStdString();
    EXPECT_FALSE(main.converting());
    // Both running rows end Stopped and the third, never started, stays Unconvert.
    EXPECT_EQ(statuses(main), (QStringList{"Stopped", "Stopped", "Unconvert"}));
    for (const char* name : {"a.mp3", "b.mp3"}) {
        ASSERT_TRUE(fs::exists(out / name)) << name;
        // Cut short by the Stop; on a busy machine it may come before the first
        // frame, and an output without frames has no duration to tell.
        const std::string duration = varnel::test::probe(out / name)["format_duration"];
        const double seconds = duration.empty() || duration == "N/A" ? 0.0 : std::stod(duration);
        // Well under the 60 seconds of the source, so the run was cut short.
        EXPECT_LT(seconds, 50.0) << name;
    }
    EXPECT_FALSE(fs::exists(out / "c.mp3"));
    EXPECT_EQ(main.progressWidth(), 0);
    EXPECT_EQ(main.lb_progress->text(), "");
    // Closing hides the window; a Stop leaves it shown.
    EXPECT_EQ(main.isVisible(), !closing);
    EXPECT_TRUE(f.dialogs.errors.isEmpty()) << f.dialogs.errors.join('\n').toStdString();
    EXPECT_TRUE(f.dialogs.questions.isEmpty());
    if (!closing) {
        EXPECT_EQ(f.dialogs.informations,
                  (QStringList{"Please stop converting first!", "Please stop converting first!"}));
    }
}

// Rows at once: once a short row between two long ones has finished, the
// status line names the two that run, not a range over the finished one; it
// is written in the skin's label font, whole within its place.
TEST_F(MainWindow, TheStatusLineNamesTheRowsThatRunInTheSkinsLabelFont) {
    fs::create_directories(settingsFile().parent_path());
    varnel::test::writeFile(settingsFile(), "[Main]\nJobs=2\n");
    open();
    ASSERT_FALSE(main->plainFace());
    // With Jobs=2, a and b start together; the 0.3-second b finishes and c starts, giving
    // Converting, Finish, Converting for the first three rows.
    addFiles({tone("a.wav", 60.0), tone("b.wav", 0.3), tone("c.wav", 60.0), tone("d.wav", 0.3)});
    main->session().converter().setOutputFolder((home / "out").string());
    QString shown;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (shown.isEmpty() &&
            statuses(*main).mid(0, 3) == QStringList{"Converting", "Finish", "Converting"}) {
            shown = main->lb_progress->text();
            // Stops as soon as the line is recorded, so the test need not wait for the 60-second
            // rows.
            main->dispatch("b_Stop");
        }
    });
    sampler.start(5);
    main->dispatch("b_Convert");
    sampler.stop();

    EXPECT_TRUE(shown.startsWith("rows 1 and 3 of 4")) << shown.toStdString();
    const QFont font = main->lb_progress->font();
    // The label uses the pixel size of the skin's label look, and at least 12 pixels.
    EXPECT_EQ(font.pixelSize(), currentLabelLook().font.pixelSize());
    EXPECT_GE(font.pixelSize(), 12);
    const QFontMetrics metrics(font);
    EXPECT_LE(metrics.height(), main->lb_progress->height());
    // A long sample line, with three rows, a speed and a time left, must fit the label's width.
    EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(
                  "rows 12, 15 and 16 of 200 \u00b7 260.1\u00d7 \u00b7 1:02:03 left")),
              main->lb_progress->width());
}

TEST_F(MainWindow, StopDuringRowsAtOnceEndsTheRunningRows) {
    // The same helper runs the Stop case here and the close case below.
    endDuringRowsAtOnce(*this, false);
}

TEST_F(MainWindow, CloseDuringRowsAtOnceEndsTheRunningRows) {
    endDuringRowsAtOnce(*this, true);
}

// After its rows, a run with album gains says what it does while it adds them
// to the outputs, and the text goes when the run ends.
TEST_F(MainWindow, TheWindowShowsTheAlbumGainStep) {
    fs::create_directories(settingsFile().parent_path());
    // Tags=2 under [Loudness], with the same Artist and Album set on both rows below, makes the
    // run add album gain to the outputs after the rows.
    varnel::test::writeFile(settingsFile(), "[Loudness]\nTags=2\n");
    open();
    addFiles({tone("a.wav"), tone("b.wav")});
    varnel::JobList& jobs = main->session().jobs();
    for (const int row : {0, 1}) {
        // The row's info is copied, changed and written back with setInfo.
        varnel::AudioFileinfo info = jobs.info(row);
        info.Artist = "X";
        info.Album = "A";
        jobs.setInfo(row, info);
    }
    main->session().converter().setOutputFolder((home / "out").string());
    QStringList shown;
    // The hook runs before each output is rewritten and records the status line at that moment.
    main->session().converter().setBeforeAlbumRewrite(
        [&](const std::string&) { shown << main->lb_progress->text(); });
    main->ConvertAll();
    EXPECT_EQ(statuses(*main), (QStringList{"Finish", "Finish"}));
    EXPECT_EQ(shown, (QStringList{"Writing album gain 1 of 2", "Writing album gain 2 of 2"}));
    // The album gain text is gone once ConvertAll returns.
    EXPECT_EQ(main->lb_progress->text(), "");
}

}  // namespace
}  // namespace varnel::gui::test
