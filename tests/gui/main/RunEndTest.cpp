// How a run of the window begins and ends: which rows it takes when some were
// converted already, a row that fails, the box and the desktop notification
// at its end.
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include "GuiTestSupport.h"
#include "MainWindowFixture.h"

namespace fs = std::filesystem;

namespace varnel::gui::test {
namespace {

using RunEnd = MainWindowFixture;

// A window of its own for each case of a table.
struct Window : MainWindowFixture {
    void TestBody() override {}
};

QStringList outputsIn(const fs::path& folder) {
    QStringList names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names << QString::fromStdString(entry.path().filename().string());
    }
    names.sort();
    return names;
}

// One row at a time, so that the first look at the event queue comes before
// the first row starts.
void oneRowAtATime(MainWindowFixture& f, const std::string& more = "") {
    fs::create_directories(f.settingsFile().parent_path());
    varnel::test::writeFile(f.settingsFile(), "[Main]\nJobs=1\n" + more);
}

// A first run converts a and c and fails b, whose file had gone. Convert again
// asks first: by default only b is converted; once every row is finished the
// question offers them all again or nothing, and Cancel starts no run. A row a
// run takes shows no status of the run before until it is reached.
TEST_F(RunEnd, ConvertAgainAsksWhetherFinishedRowsAreConvertedAgain) {
    oneRowAtATime(*this);
    open();
    const fs::path out = home / "out";
    main->session().converter().setOutputFolder(out.string());
    const QString b = tone("b.wav", 0.3);
    addFiles({tone("a.wav", 0.3), b, tone("c.wav", 0.3)});
    fs::rename(b.toStdString(), b.toStdString() + ".away");
    main->dispatch("b_Convert");
    fs::rename(b.toStdString() + ".away", b.toStdString());
    ASSERT_EQ(rowStatuses(), (QStringList{"Finish", "Failed", "Finish"}));
    EXPECT_TRUE(dialogs.reconvertQuestions.isEmpty()) << "nothing was converted before";

    struct Case {
        UserDialogs::Reconvert answer;
        bool othersOffered;
        QString asked;  // a part of the question
        QStringList atFirstLook;
        QStringList outputs;
    };
    const Case cases[] = {
        {UserDialogs::Reconvert::Others,
         true,
         "2 of the 3 files were converted already.\nConvert only the other one, or all of "
         "them again?",
         {"Finish", "Unconvert", "Finish"},
         {"a.mp3", "b.mp3", "c.mp3"}},
        {UserDialogs::Reconvert::Cancel,
         false,
         "All 3 files were converted already.\nConvert them again?",
         {},
         {"a.mp3", "b.mp3", "c.mp3"}},
        {UserDialogs::Reconvert::All,
         false,
         "All 3 files were converted already.\nConvert them again?",
         {"Unconvert", "Unconvert", "Unconvert"},
         {"a.mp3", "a_1.mp3", "b.mp3", "b_1.mp3", "c.mp3", "c_1.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        dialogs.reconvertQuestions.clear();
        dialogs.runEndings.clear();
        dialogs.reconvertAnswer = c.answer;
        QStringList atFirstLook;
        // Its own timer: a Convert that asks and starts nothing leaves it unfired.
        QTimer look;
        look.setSingleShot(true);
        QObject::connect(&look, &QTimer::timeout, [&] { atFirstLook = rowStatuses(); });
        look.start(0);
        main->dispatch("b_Convert");
        ASSERT_EQ(dialogs.reconvertQuestions.size(), 1);
        EXPECT_TRUE(dialogs.reconvertQuestions.first().startsWith(c.asked))
            << dialogs.reconvertQuestions.first().toStdString();
        EXPECT_TRUE(dialogs.reconvertQuestions.first().contains("Song_1.mp3"));
        EXPECT_EQ(dialogs.othersOffered, c.othersOffered);
        EXPECT_EQ(atFirstLook, c.atFirstLook);
        EXPECT_EQ(rowStatuses(), (QStringList{"Finish", "Finish", "Finish"}));
        EXPECT_EQ(outputsIn(out), c.outputs);
        EXPECT_EQ(dialogs.runEndings.size(), c.answer == UserDialogs::Reconvert::Cancel ? 0 : 1);
        EXPECT_FALSE(main->converting());
    }
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

// A row whose file has gone fails. Going on past it (the default) converts the
// rows after it and ends with one box that counts them, names the failure
// and its cause, gives the time, and opens the output folder when asked.
// Switched off, the run ends at the failure with its message.
TEST(RunEndSetting, AFailingRowIsPassedByDefaultAndTheEndOfTheRunTellsIt) {
    struct Case {
        std::string setting;
        QStringList statuses;
        int boxes;
        int errors;
    };
    const Case cases[] = {
        {"", {"Finish", "Failed", "Finish"}, 1, 0},
        {"KeepGoing=1\n", {"Finish", "Failed", "Finish"}, 1, 0},
        {"KeepGoing=0\n", {"Finish", "Failed", "Unconvert"}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Window f;
        oneRowAtATime(f, c.setting);
        f.open();
        const fs::path out = f.home / "out";
        f.main->session().converter().setOutputFolder(out.string());
        const QString gone = f.tone("gone.wav");
        f.addFiles({f.tone("a.wav", 0.3), gone, f.tone("c.wav", 0.3)});
        fs::remove(gone.toStdString());
        f.dialogs.openFolderAtEnd = true;
        f.main->dispatch("b_Convert");

        EXPECT_EQ(f.rowStatuses(), c.statuses);
        ASSERT_EQ(f.dialogs.runEndings.size(), c.boxes);
        ASSERT_EQ(f.dialogs.errors.size(), c.errors);
        const QString told = c.boxes > 0 ? f.dialogs.runEndings.first() : f.dialogs.errors.first();
        EXPECT_TRUE(told.contains("Cannot open " + gone + ": No such file or directory"))
            << told.toStdString();
        if (c.boxes > 0) {
            EXPECT_TRUE(told.contains(
                QRegularExpression("^2 of 3 files converted in \\d+ s, 1 failed\\.\n\nFailed:\n")))
                << told.toStdString();
            EXPECT_EQ(f.opened, QStringList{f.main->outputFolder()});
            EXPECT_EQ(outputsIn(out), (QStringList{"a.mp3", "c.mp3"}));
        } else {
            EXPECT_TRUE(f.opened.isEmpty());
            EXPECT_EQ(outputsIn(out), QStringList{"a.mp3"});
        }
        EXPECT_FALSE(f.main->converting());
        EXPECT_EQ(f.main->lb_progress->text(), "");
    }
}

// Many failures: the box names the first few and gives every one under its details.
TEST_F(RunEnd, ManyFailuresAreListedWholeInTheDetails) {
    open();
    main->session().converter().setOutputFolder((home / "out").string());
    QStringList files;
    for (int i = 0; i < 8; ++i) {
        files << tone("t" + std::to_string(i) + ".wav", 0.2);
    }
    addFiles(files);
    for (const QString& file : files) {
        fs::remove(file.toStdString());
    }
    main->dispatch("b_Convert");
    ASSERT_EQ(dialogs.runEndings.size(), 1);
    const QString text = dialogs.runEndings.first();
    EXPECT_TRUE(text.startsWith("0 of 8 files converted in ")) << text.toStdString();
    EXPECT_TRUE(text.contains(files[4]));
    EXPECT_FALSE(text.contains(files[5]));
    EXPECT_TRUE(text.endsWith(QString::fromUtf8("\u2026 and 3 more (Show Details)")))
        << text.toStdString();
    const QStringList details = dialogs.runEndingDetails.first().split('\n');
    ASSERT_EQ(details.size(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(details[i].startsWith("Cannot open " + files[i] + ": ")) << i;
    }
}

// The end of a run is told on the desktop in one line while another window
// is the active one; never while the window is active itself.
TEST_F(RunEnd, AnInactiveWindowTellsTheDesktopHowTheRunEnded) {
    open();
    main->session().converter().setOutputFolder((home / "out").string());
    addFiles({tone("a.wav", 0.3)});

    main->activateWindow();
    ASSERT_EVENTUALLY_TRUE(main->isActiveWindow());
    main->dispatch("b_Convert");
    EXPECT_TRUE(notified.isEmpty());

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_EVENTUALLY_TRUE(other.isActiveWindow() && !main->isActiveWindow());
    dialogs.reconvertAnswer = UserDialogs::Reconvert::All;
    main->dispatch("b_Convert");
    ASSERT_EQ(notified.size(), 1);
    EXPECT_TRUE(notified.first().contains(QRegularExpression("^1 of 1 file converted in \\d+ s$")))
        << notified.first().toStdString();
    EXPECT_EQ(dialogs.runEndings.size(), 2);
}

}  // namespace
}  // namespace varnel::gui::test
