#pragma once

#include <gtest/gtest.h>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "dialogs/Tfm_about.h"
#include "dialogs/Tfm_dir.h"
#include "dialogs/UserDialogs.h"
#include "main/Tfm_main.h"
#include "settings/FileSettingsStore.h"
#include "settings/Tfm_set.h"
#include "tags/Tfm_id3.h"

namespace varnel::gui::test {

// Answers the program's questions without a modal loop, and remembers them.
struct FakeDialogs : UserDialogs {
    QStringList informations;
    QStringList errors;
    QStringList questions;
    bool answerYes = true;
    QStringList filesToOpen;
    QStringList filtersShown;
    QString folderShown;
    int openCount = 0;

    void information(QWidget*, const QString& text) override { informations << text; }
    void error(QWidget*, const QString& text) override { errors << text; }
    bool confirm(QWidget*, const QString& text) override {
        questions << text;
        return answerYes;
    }
    QStringList openFiles(QWidget*, const QString&, const QStringList& filters,
                          const QString& folder) override {
        ++openCount;
        filtersShown = filters;
        folderShown = folder;
        return filesToOpen;
    }
    Reconvert reconvertAnswer = Reconvert::Others;
    QStringList reconvertQuestions;
    bool othersOffered = false;
    // The end-of-run boxes: their texts and details; the answer opens the folder.
    QStringList runEndings;
    QStringList runEndingDetails;
    bool openFolderAtEnd = false;

    Reconvert askReconvert(QWidget*, const QString& text, bool othersLeft) override {
        reconvertQuestions << text;
        othersOffered = othersLeft;
        return reconvertAnswer;
    }
    bool runEnded(QWidget*, const QString& text, const QString& details, bool) override {
        runEndings << text;
        runEndingDetails << details;
        return openFolderAtEnd;
    }
    int asked() const {
        return int(informations.size() + errors.size() + questions.size() +
                   reconvertQuestions.size() + runEndings.size()) +
               openCount;
    }
};

// A modal window that stands in for the tag editor: it closes itself.
struct StandInEditor : QDialog {
    int shown = 0;
    StandInEditor(QWidget* parent) : QDialog(parent) {}
    int exec() override {
        ++shown;
        QTimer::singleShot(0, this, &QDialog::reject);
        return QDialog::exec();
    }
};

// A timer ticking every 10 ms from construction: how long the event loop went
// without running, at most, and how often it ran.
struct EventLoopWatch {
    QElapsedTimer clock;
    QTimer ticker;
    qint64 last = -1;
    qint64 longest = 0;
    int ticks = 0;

    EventLoopWatch() {
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            if (last >= 0) {
                longest = std::max(longest, now - last);
            }
            last = now;
            ++ticks;
        });
        ticker.start(10);
        clock.start();
    }
    // Stops the ticker; the time since construction in ms.
    qint64 stop() {
        ticker.stop();
        return clock.elapsed();
    }
};

// The main window on a settings file in a fresh home, with the windows made
// after it, as the program makes them.
struct MainWindowFixture : testing::Test {
    varnel::test::TempDir home;
    FakeDialogs dialogs;
    QStringList opened;    // what went to the desktop's opener
    QStringList notified;  // what went to the desktop's notification area
    std::unique_ptr<Tfm_main> main;
    std::unique_ptr<StandInEditor> editor;
    std::unique_ptr<Tfm_dir> chooser;
    std::unique_ptr<Tfm_about> about;
    std::unique_ptr<QWidget> settingsDialog;

    MainWindowFixture() {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
        std::filesystem::create_directories(home / "src");
        std::filesystem::create_directories(home / "Music");  // the default output folder
    }
    ~MainWindowFixture() override {
        if (main) {
            main->close();
        }
    }

    // Makes the windows; `before` runs before the main window is shown.
    void open(const std::function<void(Tfm_main&)>& before = {}) {
        main = std::make_unique<Tfm_main>(std::make_unique<FileSettingsStore>(), dialogs);
        editor = std::make_unique<StandInEditor>(main.get());
        chooser = std::make_unique<Tfm_dir>(main.get());
        about = std::make_unique<Tfm_about>(main.get());
        settingsDialog = std::make_unique<QWidget>(main.get(), Qt::Window);
        main->setTagEditor(editor.get());
        main->setFolderChooser(chooser.get());
        main->setAboutBox(about.get());
        main->setSettingsDialog(settingsDialog.get());
        main->openExternal = [this](const QString& target) {
            opened << target;
            return true;
        };
        main->notifyDesktop = [this](const QString& text) { notified << text; };
        const QString defaultSkin = main->skinFile();
        if (before) {
            before(*main);
        }
        main->show();
        QCoreApplication::processEvents();
        if (main->plainFace() && main->skinFile() == defaultSkin) {
            // The build has no skin yet: the window stands in without it. A
            // skin the test chose keeps its box.
            dialogs.errors.clear();
        }
    }

    // Closes the windows, children before the main window that owns them, so
    // that the next open starts the program again.
    void closeAll() {
        if (main) {
            main->close();
        }
        settings.reset();
        tags.reset();
        settingsDialog.reset();
        about.reset();
        chooser.reset();
        editor.reset();
        main.reset();
    }

    // Opens with the real tag editor and settings dialog in place of the stand-ins.
    std::unique_ptr<Tfm_id3> tags;
    std::unique_ptr<Tfm_set> settings;
    void openWithRealDialogs() {
        open([&](Tfm_main& window) {
            ConversionSession& session = window.session();
            tags = std::make_unique<Tfm_id3>(session.jobs(), &window);
            settings = std::make_unique<Tfm_set>(session.settings(), session.converter().fades(),
                                                 dialogs, &window);
            window.setTagEditor(tags.get());
            window.setSettingsDialog(settings.get());
        });
    }

    std::filesystem::path settingsFile() const { return home / "config" / "Varnel" / "Varnel.ini"; }
    QString path(const std::string& name) const {
        return QString::fromStdString((home / name).string());
    }
    // A WAV tone in the sources folder.
    QString tone(const std::string& name, double seconds = 1.0) {
        varnel::test::writeToneWav(home / "src" / name, 44100, 2, seconds);
        return path("src/" + name);
    }
    // The status word of each row, top to bottom.
    QStringList rowStatuses() const {
        QStringList list;
        for (int i = 0; i < main->session().jobs().count(); ++i) {
            list << QString::fromStdString(main->session().jobs().row(i).status);
        }
        return list;
    }
    void addFiles(const QStringList& files) {
        dialogs.filesToOpen = files;
        main->AddFiles();
        dialogs.filesToOpen.clear();
    }
    // Runs `during` inside the batch, at its first look at the event queue.
    void convertWith(const std::function<void()>& during) {
        QTimer::singleShot(0, main.get(), during);
        main->ConvertAll();
    }
    // Shows the folder chooser from the command and picks `folder` with Ok
    // (or Cancel when folder is empty).
    void pickInChooser(const QString& command, const QString& folder) {
        QTimer::singleShot(0, chooser.get(), [this, folder] {
            if (!chooser->isVisible()) {
                return;
            }
            if (folder.isEmpty()) {
                chooser->cancelButton()->click();
                return;
            }
            chooser->selectPath(folder);
            chooser->okButton()->click();
        });
        main->dispatch(command);
    }
};

}  // namespace varnel::gui::test
