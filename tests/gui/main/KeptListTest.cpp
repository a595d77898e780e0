#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QTimer>

#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "joblist/JobListFile.h"
#include "joblist/JobListKeeper.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;

namespace varnel::gui::test {
namespace {

using KeptList = MainWindowFixture;

fs::path keptFile(const varnel::test::TempDir& home) {
    return home / "state" / "Varnel" / "joblist";
}

// The statuses in the kept file, or one word for a file that is not there.
QStringList keptStatuses(const fs::path& file) {
    if (!fs::exists(file)) {
        return {"no file"};
    }
    QStringList statuses;
    for (const SavedRow& row : decodeJobList(varnel::test::readFile(file), file)) {
        statuses << QString::fromStdString(row.row.status);
    }
    return statuses;
}

QStringList statusesOf(const JobList& jobs) {
    QStringList statuses;
    for (int i = 0; i < jobs.count(); ++i) {
        statuses << QString::fromStdString(jobs.row(i).status);
    }
    return statuses;
}

// A restart shows the rows in their order with their statuses and edited
// tags; a row whose file has gone reads Missing and the next run passes it
// by; files from the command line come after the kept rows.
TEST_F(KeptList, ARestartShowsTheRowsAsTheyWere) {
    open();
    const QString a = tone("a.wav", 0.3);
    const QString b = tone("b.wav", 0.3);
    const QString c = tone("c.wav", 0.3);
    addFiles({a, b, c});
    JobList& jobs = main->session().jobs();
    AudioFileinfo edited = jobs.info(1);
    edited.Title = "Ünïcode — 題名";
    edited.Artist = "Someone";
    jobs.setInfo(1, edited);
    main->ConvertAll();
    ASSERT_EQ(rowStatuses(), (QStringList{"Finish", "Finish", "Finish"}));
    const QString d = tone("d.wav", 0.3);
    addFiles({d});
    main->close();
    EXPECT_EQ(keptStatuses(keptFile(home)),
              (QStringList{"Finish", "Finish", "Finish", "Unconvert"}));
    fs::remove(a.toStdString());

    Tfm_main again(std::make_unique<FileSettingsStore>(), dialogs);
    again.show();
    again.addPaths({tone("e.wav", 0.3)});
    const JobList& restored = again.session().jobs();
    ASSERT_EQ(restored.count(), 5);
    EXPECT_EQ(statusesOf(restored),
              (QStringList{"Missing", "Finish", "Finish", "Unconvert", "Unconvert"}));
    EXPECT_EQ(restored.row(0).path, a.toStdString());
    EXPECT_EQ(restored.row(4).path, path("src/e.wav").toStdString());
    EXPECT_EQ(restored.info(1), edited);
    EXPECT_EQ(restored.row(3).caption, "d.wav");

    dialogs.reconvertAnswer = UserDialogs::Reconvert::Others;
    again.ConvertAll();
    ASSERT_EQ(dialogs.reconvertQuestions.size(), 1);
    // The missing row is counted neither way.
    EXPECT_TRUE(dialogs.reconvertQuestions[0].startsWith("2 of the 4 files were converted"))
        << dialogs.reconvertQuestions[0].toStdString();
    EXPECT_EQ(statusesOf(restored),
              (QStringList{"Missing", "Finish", "Finish", "Finish", "Finish"}));
    EXPECT_TRUE(fs::exists(home / "Music" / "e.mp3"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();

    // Its file back, the row is converted like the others; all missing, Convert says so.
    tone("a.wav", 0.3);
    dialogs.reconvertAnswer = UserDialogs::Reconvert::Others;
    again.ConvertAll();
    EXPECT_EQ(statusesOf(restored).first(), "Finish");
    fs::remove_all(home / "src");
    fs::create_directories(home / "src");
    again.session().jobs().clear();
    again.addPaths({tone("f.wav", 0.3)});
    fs::remove(path("src/f.wav").toStdString());
    again.close();
    Tfm_main third(std::make_unique<FileSettingsStore>(), dialogs);
    third.show();
    dialogs.informations.clear();
    third.ConvertAll();
    EXPECT_EQ(dialogs.informations,
              QStringList{"The file of the list is missing: there is nothing to convert."});
    third.close();
}

// A kept file that cannot be read gives an empty list and one message naming
// it and the cause; it is put aside, and the list is kept anew.
TEST_F(KeptList, ADamagedFileGivesAnEmptyListAndOneMessage) {
    const fs::path file = keptFile(home);
    fs::create_directories(file.parent_path());
    std::string bytes = encodeJobList({SavedRow{{"x", "/x.wav", "", "", "Unconvert"}, {}}}, file);
    bytes[bytes.size() - 1] ^= 1;
    varnel::test::writeFile(file, bytes);
    open();
    EXPECT_EQ(main->session().jobs().count(), 0);
    ASSERT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join("\n").toStdString();
    EXPECT_TRUE(dialogs.errors[0].startsWith(
        QString::fromStdString("Cannot read the saved job list " + file.string() + ": ")))
        << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains("checksum")) << dialogs.errors[0].toStdString();
    EXPECT_EQ(varnel::test::readFile(main->listKeeper().asideFile()), bytes);

    addFiles({tone("a.wav", 0.3)});
    EXPECT_EVENTUALLY_EQ(keptStatuses(file), QStringList{"Unconvert"});
    EXPECT_EQ(varnel::test::readFile(main->listKeeper().asideFile()), bytes);
}

// Clear empties the kept list; RememberList off removes it and keeps no
// other, so the next start has an empty list.
// An add writes its rows when it ends, not batch by batch while it runs:
// rewriting a long list every second would hold the window up.
TEST_F(KeptList, AnAddIsWrittenWhenItEnds) {
    open();
    const fs::path file = keptFile(home);
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        files << tone(QStringLiteral("t%1.wav").arg(i).toStdString(), 0.05);
    }
    bool writtenDuringTheAdd = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { writtenDuringTheAdd = writtenDuringTheAdd || fs::exists(file); });
    watch.start(0);
    addFiles(files);
    watch.stop();
    EXPECT_FALSE(writtenDuringTheAdd);
    EXPECT_EVENTUALLY_EQ(keptStatuses(file).size(), 40);
}

TEST_F(KeptList, ClearAndRememberListOff) {
    openWithRealDialogs();
    const fs::path file = keptFile(home);
    addFiles({tone("a.wav", 0.3), tone("b.wav", 0.3)});
    EXPECT_EVENTUALLY_EQ(keptStatuses(file), (QStringList{"Unconvert", "Unconvert"}));
    main->ClearList();
    EXPECT_EVENTUALLY_EQ(keptStatuses(file), QStringList{});
    addFiles({tone("c.wav", 0.3)});
    EXPECT_EVENTUALLY_EQ(keptStatuses(file), QStringList{"Unconvert"});

    main->ShowSettings();
    auto* remember = settings->findChild<QCheckBox*>("cb_rememberlist");
    ASSERT_NE(remember, nullptr);
    EXPECT_TRUE(remember->isChecked());
    remember->click();
    settings->findChild<QAbstractButton*>("Ok")->click();
    EXPECT_FALSE(fs::exists(file));
    addFiles({tone("d.wav", 0.3)});
    main->close();
    EXPECT_FALSE(fs::exists(file));

    Tfm_main again(std::make_unique<FileSettingsStore>(), dialogs);
    again.show();
    EXPECT_EQ(again.session().jobs().count(), 0);
    again.addPaths({path("src/a.wav")});
    again.close();
    EXPECT_FALSE(fs::exists(file));
}

// The window killed during a batch: the kept list has every row, with the
// status each had at the last write, the row under way as not converted.
TEST(KeptListKill, AKillDuringABatchLosesNoRow) {
    varnel::test::TempDir home;
    const fs::path out = home / "out";
    fs::create_directories(home / "config" / "Varnel");
    fs::create_directories(out);
    // One row at a time, so that which rows are done is known.
    varnel::test::writeFile(home / "config" / "Varnel" / "Varnel.ini",
                            "[Main]\nPath=" + out.string() + "\nJobs=1\n");
    std::vector<std::string> files;
    for (const auto& [name, seconds] : std::vector<std::pair<std::string, double>>{
             {"a.wav", 0.3}, {"b.wav", 0.3}, {"c.wav", 0.3}, {"long.wav", 300.0}, {"d.wav", 0.3}}) {
        varnel::test::writeToneWav(home / name, 44100, 2, seconds);
        files.push_back((home / name).string());
    }
    const std::vector<std::string> env = {
        "HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_CACHE_HOME=" + (home / "cache").string(),
        "XDG_STATE_HOME=" + (home / "state").string(), "QT_QPA_PLATFORM=offscreen"};
    const fs::path log = home / "child.err";
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), env.begin(), env.end());
        argv.push_back(VARNEL_LIST_CHILD);
        argv.insert(argv.end(), files.begin(), files.end());
        std::vector<char*> raw;
        for (std::string& arg : argv) {
            raw.push_back(arg.data());
        }
        raw.push_back(nullptr);
        ::dup2(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::execvp(raw[0], raw.data());
        _exit(127);
    }
    ASSERT_GT(child, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{child};

    // The three short rows written as done, and the long one under way.
    const fs::path file = keptFile(home);
    const fs::path outFolder = fs::weakly_canonical(out);
    const QStringList before = {"Finish", "Finish", "Finish", "Unconvert", "Unconvert"};
    const auto longOutputOpen = [&] {
        std::error_code ec;
        for (fs::directory_iterator it("/proc/" + std::to_string(child) + "/fd", ec), end;
             !ec && it != end; it.increment(ec)) {
            std::error_code linkError;
            const fs::path target = fs::read_symlink(it->path(), linkError);
            if (!linkError && target.parent_path() == outFolder && fs::exists(it->path()) &&
                fs::file_size(it->path(), linkError) >= 64 * 1024) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                return keptStatuses(file) == before && longOutputOpen();
            } catch (const Error&) {
                return false;  // never a half-written file; fails below if it were
            }
        },
        120000))
        << keptStatuses(file).join(" ").toStdString() << "\n"
        << varnel::test::readFile(log);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    reaper.pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(fs::exists(out / "long.mp3")) << "the long row ended before the kill";

    JobList jobs{JobListServices{}};
    JobListKeeper keeper(jobs, file);
    EXPECT_EQ(keeper.restore(), std::nullopt);
    EXPECT_EQ(statusesOf(jobs), before);
    ASSERT_EQ(jobs.count(), 5);
    for (int i = 0; i < jobs.count(); ++i) {
        EXPECT_EQ(jobs.row(i).path, files[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(jobs.row(3).caption, "long.wav");
    EXPECT_EQ(jobs.row(3).time, "00:05:00");
}

}  // namespace
}  // namespace varnel::gui::test
