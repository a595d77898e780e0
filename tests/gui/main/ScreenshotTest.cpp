// Renders the main window with a few rows for the README when
// VARNEL_SCREENSHOT_DIR names a folder (scripts/screenshot-main).
#include <QLabel>
#include <QPixmap>

#include "MainWindowFixture.h"
#include "main/JobListView.h"

namespace varnel::gui::test {
namespace {

using Screenshot = MainWindowFixture;

TEST_F(Screenshot, MainWindowWithAFewRows) {
    const char* folder = std::getenv("VARNEL_SCREENSHOT_DIR");
    if (folder == nullptr || folder[0] == '\0') {
        GTEST_SKIP() << "VARNEL_SCREENSHOT_DIR is not set";
    }
    open();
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
    const QString out = QString::fromLocal8Bit(folder) + "/main.png";
    ASSERT_TRUE(main->grab().save(out)) << out.toStdString();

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
            shot = main->grab().save(QString::fromLocal8Bit(folder) + "/main-converting.png");
            main->StopConverting();
        }
    });
    shooter.start(20);
    main->ConvertAll();
    EXPECT_TRUE(shot);
}

}  // namespace
}  // namespace varnel::gui::test
