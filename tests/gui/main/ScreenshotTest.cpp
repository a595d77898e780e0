// Renders every window of the program with a few rows, for the README and
// for a person to look at, when VARNEL_SCREENSHOT_DIR names a folder
// (scripts/screenshot-main). At a device pixel ratio of 2 (QT_SCALE_FACTOR=2)
// the pictures are named NAME-2x.png.
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QStackedWidget>
#include <QTreeWidget>

#include "MainWindowFixture.h"
#include "convert/RunSummary.h"
#include "dialogs/UserDialogs.h"
#include "main/JobListView.h"
#include "skin/WindowLook.h"

namespace varnel::gui::test {
namespace {

using Screenshot = MainWindowFixture;

// Saves the window as it is drawn now.
void shoot(QWidget* window, const char* folder, const QString& name) {
    const QPixmap picture = window->grab();
    const QString suffix = picture.devicePixelRatio() > 1 ? QStringLiteral("-2x") : QString();
    const QString out = QString::fromLocal8Bit(folder) + "/" + name + suffix + ".png";
    EXPECT_TRUE(picture.save(out)) << out.toStdString();
}

TEST_F(Screenshot, MainWindowWithAFewRows) {
    const char* folder = std::getenv("VARNEL_SCREENSHOT_DIR");
    if (folder == nullptr || folder[0] == '\0') {
        GTEST_SKIP() << "VARNEL_SCREENSHOT_DIR is not set";
    }
    openWithRealDialogs();
    struct Song {
        const char* file;
        const char* title;
        double seconds;
    };
    QStringList files;
    for (const Song& song :
         {Song{"01.mp3", "Morning Light", 183.0}, Song{"02.ogg", "Harbour Walk", 204.0},
          Song{"03.wma", "Blue Hour", 152.0}, Song{"04.mp3", "Night Drive", 245.0}}) {
        varnel::test::ffmpegTone(home / "src" / song.file, song.seconds,
                                 {"-metadata", std::string("title=") + song.title, "-metadata",
                                  "artist=The Quiet Tide"});
        files << path(std::string("src/") + song.file);
    }
    files << tone("interview.wav", 20.0);
    addFiles(files);
    main->session().jobs().setStatus(0, "Finish");
    main->session().jobs().setStatus(1, "Converting");
    main->ed_dir->setText("/home/ann/Music/Converted");
    main->lv->selectRow(1);
    shoot(main.get(), folder, "main");

    // The Action menu as it opens from the face.
    main->dispatch("Action");
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->p_action->isVisible(); }));
    shoot(main->p_action, folder, "menu-action");
    main->p_action->hide();

    // The dialogs, each at the size it opens with.
    tags->setWindowModality(Qt::NonModal);
    tags->show();
    shoot(tags.get(), folder, "tag-editor");
    tags->hide();
    settings->setRmCodecs({"RealAudio 1.0 for 14.4 modems (8 Kbps, 8 kHz mono)",
                           "Dolby AC-3 (128 Kbps, 44.1 kHz stereo)"});
    settings->showSettings();
    const char* pages[] = {"general",       "mp3",        "mp3-general", "mp3-vbr",
                           "mp3-filtering", "mp3-expert", "mp3-presets", "mp3-command-line",
                           "wav",           "wma-rm",     "ogg",         "flac",
                           "opus",          "m4a",        "loudness"};
    for (int node = 0; node < int(std::size(pages)); ++node) {
        if (node == 1) {
            continue;  // the same page as its first child
        }
        settings->ShowSettingsPage(node);
        QApplication::processEvents();
        shoot(settings.get(), folder, QString("settings-") + pages[node]);
    }
    settings->hide();
    about->showAbout();
    shoot(about.get(), folder, "about");
    about->hide();
    chooser->setWindowTitle("Choose the output folder");
    chooser->setWindowModality(Qt::NonModal);
    chooser->show();
    chooser->selectPath(path("Music"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser->selectedPath() == path("Music"); }));
    shoot(chooser.get(), folder, "folder-chooser");
    chooser->hide();
    auto box = skin::makeMessageBox(main.get(), QMessageBox::Information,
                                    "Please stop converting first!", QMessageBox::Ok);
    box->show();
    shoot(box.get(), folder, "message-box");
    box->hide();

    // And once more while a batch runs, when the status line has its speed.
    main->session().converter().setOutputFolder((home / "out").string());
    for (int row = 0; row < main->session().jobs().count(); ++row) {
        main->session().jobs().setStatus(row, "Unconvert");
    }
    QTimer shooter;
    bool shot = false;
    QObject::connect(&shooter, &QTimer::timeout, [&] {
        if (!shot && main->lb_progress->text().contains(QChar(0xd7)) &&
            main->session().jobs().row(1).status == "Converting" && main->progressWidth() > 150) {
            shoot(main.get(), folder, "main-converting");
            shot = true;
            main->StopConverting();
        }
    });
    shooter.start(20);
    main->ConvertAll();
    EXPECT_TRUE(shot);

    // The box at the end of a run, with one failure.
    RunSummary summary;
    summary.rows = 5;
    summary.converted = 4;
    summary.seconds = 12;
    summary.failures.push_back({4, "/home/ann/Music/interview.wav",
                                "Cannot write /home/ann/Music/Converted/interview.mp3: No space "
                                "left on device"});
    auto ended = makeRunEndedBox(main.get(),
                                 QString::fromStdString(summary.headline()) + ".\n\nFailed:\n" +
                                     QString::fromStdString(summary.failures[0].text()),
                                 QString(), true);
    ended->show();
    shoot(ended.get(), folder, "run-ended");
    ended->hide();
}

}  // namespace
}  // namespace varnel::gui::test
