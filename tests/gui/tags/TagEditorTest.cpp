#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include "../../core/convert/ConvertFixture.h"
#include "dialogs/UserDialogs.h"
#include "joblist/JobTexts.h"
#include "tags/Tfm_id3.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

namespace {

// The editor over a session's job list, with rows made from generated files.
struct EditorFixture : ConvertFixture {
    gui::Tfm_id3 editor{jobs()};

    // n rows of short WAV files (no tags: captions are the file names).
    void addWavs(int n) {
        for (int i = 0; i < n; ++i) {
            const fs::path file = dir / ("take" + std::to_string(i) + ".wav");
            writeToneWav(file, 22050, 1, 0.5);
            jobs().addFiles({file.string()});
        }
    }
    void addTaggedMp3(const std::string& title) {
        const fs::path file = dir / "tagged.mp3";
        ffmpegTone(file, 0.5,
                   {"-c:a", "libmp3lame", "-id3v2_version", "3", "-metadata", "title=" + title,
                    "-metadata", "genre=Rock"});
        jobs().addFiles({file.string()});
    }

    template <typename T = QWidget>
    T* get(const char* name) {
        T* widget = editor.findChild<T*>(name);
        if (!widget) {
            ADD_FAILURE() << "no " << name;
            throw std::runtime_error(name);
        }
        return widget;
    }
    QTableWidget* files() { return get<QTableWidget>("lv_id3"); }
    QLineEdit* box(const char* name) { return get<QLineEdit>(name); }
    QComboBox* genre() { return get<QComboBox>("edt_genre"); }
    void click(const char* button) { get<QPushButton>(button)->click(); }
    void selectRow(int row) {
        QTest::mouseClick(files()->viewport(), Qt::LeftButton, {},
                          files()->visualRect(files()->model()->index(row, 0)).center());
    }
    // Types into a box and leaves it, as a user does.
    void type(QLineEdit* box, const QString& text) {
        // Focus moves only within the active window.
        editor.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        get<QPushButton>("Button7")->setFocus();
    }
    std::vector<std::string> captions() {
        std::vector<std::string> all;
        for (int i = 0; i < jobs().count(); ++i) {
            all.push_back(jobs().row(i).caption);
        }
        return all;
    }
    std::vector<AudioFileinfo> records() {
        std::vector<AudioFileinfo> all;
        for (int i = 0; i < jobs().count(); ++i) {
            all.push_back(jobs().info(i));
        }
        return all;
    }
};

// A tag as ffprobe reports it; Vorbis comment names match without regard to case.
std::string tag(const fs::path& file, const std::string& name) {
    for (const auto& [key, value] : probe(file)) {
        if (QString::fromStdString(key).compare(QString::fromStdString("TAG:" + name),
                                                Qt::CaseInsensitive) == 0 &&
            !value.empty()) {
            return value;
        }
    }
    return {};
}

}  // namespace

TEST(TagEditor, AnEmptyJobListOpensAnEmptyEditorAndOkChangesNothing) {
    EditorFixture f;
    f.editor.show();
    EXPECT_EQ(f.editor.windowTitle(), "ID3 Edit");
    EXPECT_EQ(f.files()->rowCount(), 0);
    EXPECT_EQ(f.files()->horizontalHeaderItem(0)->text(), "File Name");
    f.type(f.box("edt_tatal"), "nowhere");
    f.click("Button1");
    f.click("btn_ok");
    EXPECT_FALSE(f.editor.isVisible());
    EXPECT_EQ(f.jobs().count(), 0);
}

TEST(TagEditor, OffersExactlyTheGenreNamesEveryTime) {
    EditorFixture f;
    for (int opening = 0; opening < 2; ++opening) {
        f.editor.show();
        ASSERT_EQ(f.genre()->count(), 148);
        EXPECT_EQ(f.genre()->itemText(0), "Blues");
        EXPECT_EQ(f.genre()->itemText(64), "Native US");
        EXPECT_EQ(f.genre()->itemText(136), "Christian Gangsta");
        EXPECT_EQ(f.genre()->itemText(140), "Contemporary C");
        EXPECT_EQ(f.genre()->itemText(147), "SynthPop");
        f.click("btn_cancel");
    }
}

TEST(TagEditor, AllOnTheTitleThenOkRenamesEveryRow) {
    EditorFixture f;
    f.addWavs(3);
    f.editor.show();
    ASSERT_EQ(f.files()->rowCount(), 3);
    EXPECT_EQ(f.files()->item(2, 0)->text(), "take2.wav");
    f.box("edt_tatal")->setText("Greatest Hits");
    f.click("Button1");
    // "All" leaves the editor's list as it was; Ok renames the job rows.
    EXPECT_EQ(f.files()->item(2, 0)->text(), "take2.wav");
    f.click("btn_ok");
    EXPECT_EQ(f.captions(), std::vector<std::string>(3, "Greatest Hits"));
    for (const AudioFileinfo& record : f.records()) {
        EXPECT_EQ(record.Title, "Greatest Hits");
    }
    EXPECT_EQ(f.files()->rowCount(), 0);  // closing empties the list
}

TEST(TagEditor, AClearedTitleKeepsTheRowsCaption) {
    EditorFixture f;
    f.addTaggedMp3("Song");
    ASSERT_EQ(f.captions(), std::vector<std::string>{"Song"});
    f.editor.show();
    f.type(f.box("edt_tatal"), "");
    f.box("edt_tatal")->clear();
    f.click("btn_ok");
    EXPECT_EQ(f.captions(), std::vector<std::string>{"Song"});
    EXPECT_EQ(f.jobs().info(0).Title, "");
}

TEST(TagEditor, EditsLiveInTheWorkingCopyUntilOk) {
    EditorFixture f;
    f.addWavs(2);
    const auto records = f.records();
    const auto captions = f.captions();

    f.editor.show();
    f.type(f.box("edt_art"), "First Artist");
    f.genre()->setFocus();
    QTest::keyClicks(f.genre(), "Neo Krautrock");  // not in the list
    f.selectRow(1);
    EXPECT_EQ(f.box("edt_art")->text(), "");
    f.type(f.box("edt_tatal"), "Second: Take");
    // Leaving the title renames the selected row, file-name safe.
    EXPECT_EQ(f.files()->item(1, 0)->text(), "Second Take");
    f.selectRow(0);
    EXPECT_EQ(f.box("edt_art")->text(), "First Artist");
    EXPECT_EQ(f.genre()->currentText(), "Neo Krautrock");

    f.click("btn_cancel");
    EXPECT_EQ(f.records(), records);
    EXPECT_EQ(f.captions(), captions);

    // Reset drops the edits made since opening.
    f.editor.show();
    f.type(f.box("edt_year"), "1999");
    f.click("Button7");
    EXPECT_EQ(f.box("edt_year")->text(), "");
    f.genre()->setFocus();
    QTest::keyClicks(f.genre(), "Neo Krautrock");
    f.type(f.box("edt_year"), "1979");
    f.click("btn_ok");
    EXPECT_EQ(f.jobs().info(0).Genre, "Neo Krautrock");
    EXPECT_EQ(f.jobs().info(0).Year, "1979");
    EXPECT_EQ(f.jobs().info(1).Year, "");
}

// The title goes into the tags whole; only the file name loses the characters
// a file name cannot hold.
TEST(TagEditor, ATypedTitleReachesTheOutputTagsWhole) {
    EditorFixture f;
    f.addWavs(1);
    f.addTaggedMp3("AC/DC: Live");
    ASSERT_EQ(f.captions(), (std::vector<std::string>{"take0.wav", "ACDC Live"}));

    f.editor.show();
    // A title read from a file is offered whole, and stays whole through Ok.
    f.selectRow(1);
    EXPECT_EQ(f.box("edt_tatal")->text(), "AC/DC: Live");
    f.selectRow(0);
    f.type(f.box("edt_tatal"), "AC/DC: Back");
    f.box("edt_art")->setText("Motörhead");
    f.click("btn_ok");
    EXPECT_EQ(f.captions(), (std::vector<std::string>{"ACDC Back", "ACDC Live"}));
    EXPECT_EQ(f.jobs().info(0).Title, "AC/DC: Back");
    EXPECT_EQ(f.jobs().info(1).Title, "AC/DC: Live");

    for (const auto& [format, extension] :
         std::vector<std::pair<int, std::string>>{{0, ".mp3"}, {2, ".wma"}, {3, ".ogg"}}) {
        f.convertTo(format);
        for (const auto& [name, title] : std::vector<std::pair<std::string, std::string>>{
                 {"ACDC Back", "AC/DC: Back"}, {"ACDC Live", "AC/DC: Live"}}) {
            const fs::path out = f.out(name + extension);
            ASSERT_TRUE(fs::exists(out)) << out;
            EXPECT_EQ(tag(out, "title"), title) << out;
        }
        EXPECT_EQ(tag(f.out("ACDC Back" + extension), "artist"), "Motörhead") << extension;
    }
}

// Each showing puts the editor beside the main window, so that the list stays
// in view: right of it when the screen has room, else left of it, else as near
// as the screen lets it; also after the main window has moved. The screen is
// 800 x 600; the editor opens about 640 wide.
TEST(TagEditor, OpensBesideTheMainWindow) {
    JobList jobs{JobListServices{}};
    QWidget mainWindow;
    mainWindow.show();
    gui::Tfm_id3 editor(jobs, &mainWindow);
    editor.setWindowModality(Qt::NonModal);
    enum Place { RightOfIt, LeftOfIt, ScreenLeft, ScreenRight };
    struct Case {
        QRect main;
        Place place;
    };
    const Case cases[] = {
        {QRect(10, 20, 120, 150), RightOfIt},     // room on the right
        {QRect(700, 50, 90, 150), LeftOfIt},      // room on the left only
        {QRect(255, 175, 522, 419), ScreenLeft},  // no room: the side with more, on screen
        {QRect(20, 175, 522, 419), ScreenRight},  // the same on the right
    };
    const QRect screen = mainWindow.screen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main.x());
        mainWindow.setGeometry(c.main);
        editor.move(0, 0);  // where a caller left it counts for nothing
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        const QRect frame = editor.frameGeometry();
        const QRect main = mainWindow.frameGeometry();
        const int left[] = {main.right() + 1 + 8, main.left() - 8 - frame.width(), screen.left(),
                            screen.right() + 1 - frame.width()};
        EXPECT_EQ(frame.left(), left[c.place]);
        EXPECT_EQ(frame.top(), std::min(main.top(), screen.bottom() + 1 - frame.height()));
        const bool besideIt = c.place == RightOfIt || c.place == LeftOfIt;
        EXPECT_EQ(frame.intersects(main), !besideIt);
        EXPECT_TRUE(screen.contains(frame));
        editor.close();
    }
}

namespace {

// Answers Replace… with the files a test names, and keeps the errors shown.
class PictureDialogs : public gui::UserDialogs {
public:
    QStringList answers;
    std::vector<QString> errors;

    void information(QWidget*, const QString&) override {}
    void error(QWidget*, const QString& text) override { errors.push_back(text); }
    bool confirm(QWidget*, const QString&) override { return true; }
    QStringList openFiles(QWidget*, const QString&, const QStringList&, const QString&) override {
        return answers.isEmpty() ? QStringList() : QStringList{answers.takeFirst()};
    }
    Reconvert askReconvert(QWidget*, const QString&, bool) override { return Reconvert::Cancel; }
    bool runEnded(QWidget*, const QString&, const QString&, bool) override { return false; }
};

std::string hexOf(const std::string& bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        out += "0123456789abcdef"[c >> 4];
        out += "0123456789abcdef"[c & 15];
    }
    return out;
}

}  // namespace

// Track, disc and album artist are shown and edited; the picture is shown,
// replaced by a file the user picks (a file that is no picture is refused)
// and removed; the output takes it all.
TEST(TagEditor, TrackDiscAlbumArtistAndThePicture) {
    EditorFixture f;
    PictureDialogs dialogs;
    f.editor.setDialogs(&dialogs);
    const fs::path cover = f.dir / "cover.png";
    ASSERT_EQ(run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=16x16", "-frames:v",
                   "1", cover.string()})
                  .exitCode,
              0);
    const fs::path source = f.dir / "song.flac";
    ffmpegTone(source, 1.0, {"-c:a", "flac"});
    ASSERT_EQ(run({"/usr/bin/python3", VARNEL_SOURCE_DIR "/tests/support/tagged_file.py", "write",
                   "flac", source.string(),
                   R"({"title": "Song", "track": "3", "tracktotal": "12", "disc": "1",)"
                   R"( "disctotal": "2", "albumartist": "Band"})",
                   cover.string()})
                  .exitCode,
              0);
    f.jobs().addFiles({source.string()});
    f.addWavs(1);
    ASSERT_EQ(f.jobs().count(), 2);

    f.editor.show();
    EXPECT_EQ(f.box("edt_track")->text(), "3/12");
    EXPECT_EQ(f.box("edt_disc")->text(), "1/2");
    EXPECT_EQ(f.box("edt_albumartist")->text(), "Band");
    EXPECT_FALSE(f.get<QLabel>("img_cover")->pixmap().isNull());

    f.type(f.box("edt_track"), "5/9");
    f.click("Button9");  // the disc "All"
    f.selectRow(1);
    EXPECT_EQ(f.box("edt_disc")->text(), "1/2");
    EXPECT_TRUE(f.get<QLabel>("img_cover")->pixmap().isNull());
    const fs::path text = f.dir / "notes.png";
    writeFile(text, "no picture here");
    dialogs.answers = {QString::fromStdString(text.string()),
                       QString::fromStdString(cover.string())};
    f.click("btn_cover_replace");
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].startsWith(QString::fromStdString(text.string())))
        << dialogs.errors[0].toStdString();
    EXPECT_TRUE(f.get<QLabel>("img_cover")->pixmap().isNull());
    f.click("btn_cover_replace");
    EXPECT_FALSE(f.get<QLabel>("img_cover")->pixmap().isNull());
    f.selectRow(0);
    f.click("btn_cover_remove");
    f.click("btn_ok");

    EXPECT_EQ(f.jobs().info(0).Track, "5");
    EXPECT_EQ(f.jobs().info(0).TrackTotal, "9");
    EXPECT_FALSE(f.jobs().info(0).Picture);
    EXPECT_EQ(f.jobs().info(1).Disc, "1");
    EXPECT_EQ(f.jobs().info(1).DiscTotal, "2");
    ASSERT_TRUE(f.jobs().info(1).Picture);

    f.convertTo(0);
    const CommandResult read =
        run({"/usr/bin/python3", VARNEL_SOURCE_DIR "/tests/support/tagged_file.py", "read",
             f.out("take0.mp3").string()});
    EXPECT_NE(read.out.find("picture=image/png 3 " + hexOf(readFile(cover)) + "\n"),
              std::string::npos)
        << read.out;
    EXPECT_NE(read.out.find("disc=1\ndisctotal=2\n"), std::string::npos) << read.out;
    const CommandResult song =
        run({"/usr/bin/python3", VARNEL_SOURCE_DIR "/tests/support/tagged_file.py", "read",
             f.out("Song.mp3").string()});
    EXPECT_EQ(song.out.find("picture="), std::string::npos) << song.out;
    EXPECT_NE(song.out.find("track=5\ntracktotal=9\n"), std::string::npos) << song.out;
}
