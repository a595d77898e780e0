// varnel: the batch converter's window.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <cstring>

#include "base/Paths.h"
#include "base/ProgramMain.h"
#include "base/Version.h"
#include "dialogs/Tfm_about.h"
#include "dialogs/Tfm_dir.h"
#include "dialogs/UserDialogs.h"
#include "instance/SingleInstance.h"
#include "main/AppInfo.h"
#include "main/Tfm_main.h"
#include "settings/FileSettingsStore.h"
#include "settings/Tfm_set.h"
#include "tags/Tfm_id3.h"

using namespace varnel::gui;

namespace {

// Arguments as absolute paths, so that the running copy reads them as meant.
QStringList absolutePaths(const QStringList& arguments) {
    // Each argument is resolved against this process's current folder; QFileInfo does not need the
    // file to exist.
    QStringList paths;
    for (const QString& argument : arguments) {
        paths << QFileInfo(argument).absoluteFilePath();
    }
    return paths;
}

int runVarnel(int argc, char** argv) {
    // Answered before any window system is needed.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(
            "Usage: varnel [FILE|FOLDER]...\n"
            "Batch conversion between RM/MP3/WAV/WMA/OGG files: opens the window;\n"
            "files and folders given are added to the job list, also to a copy\n"
            "that runs already.\n"
            "\n"
            "Options:\n"
            "  -h, --help     print this help and exit\n"
            "      --version  print the version and exit\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("varnel %s\n", varnel::kVersion);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    QApplication::setApplicationDisplayName(kApplicationTitle);
    QApplication::setApplicationVersion(QStringLiteral(VARNEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.varnel.Varnel"));
    // An empty path means no data folder was found, and then no window icon is set.
    const std::filesystem::path data = varnel::dataFolder();
    if (!data.empty()) {
        QApplication::setWindowIcon(
            QIcon(QString::fromStdString((data / "icons" / "varnel.svg").string())));
    }

    // mid(1) drops the program name.
    QStringList arguments = QApplication::arguments().mid(1);
    arguments = absolutePaths(arguments);

    SingleInstance instance(kApplicationTitle);
    try {
        // Handed means the paths went to a copy that was already running, so this process ends
        // with 0; a failure here ends with 1 before any window exists.
        if (instance.start(arguments) == SingleInstance::Role::Handed) {
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnel: %s\n", e.what());
        return 1;
    }

    // All windows share this one dialogs object. Being declared after fm_main, the windows
    // parented to it are destroyed before it.
    QtUserDialogs dialogs;
    // The windows in their order: main window, tag editor, folder chooser,
    // about box, settings dialog.
    Tfm_main fm_main(std::make_unique<varnel::FileSettingsStore>(), dialogs);
    // A reference into fm_main, which the windows below get parts of; it is valid only while
    // fm_main lives.
    varnel::ConversionSession& session = fm_main.session();
    Tfm_id3 fm_id3(session.jobs(), &fm_main);
    Tfm_dir fm_dir(&fm_main);
    Tfm_about fm_about(&fm_main);
    Tfm_set fm_set(session.settings(), session.converter().fades(), dialogs, &fm_main);
    fm_id3.setDialogs(&dialogs);
    fm_dir.setDialogs(&dialogs);
    fm_main.setTagEditor(&fm_id3);
    fm_main.setFolderChooser(&fm_dir);
    fm_main.setAboutBox(&fm_about);
    fm_main.setSettingsDialog(&fm_set);

    // With fm_main as context, the connection ends when fm_main is destroyed; paths from later
    // launches go to handOver().
    QObject::connect(&instance, &SingleInstance::activated, &fm_main,
                     [&fm_main](const QStringList& paths) { fm_main.handOver(paths); });
    fm_main.show();
    // This launch's own arguments are added only after the window is shown.
    if (!arguments.isEmpty()) {
        fm_main.addPaths(arguments);
    }
    // The event loop's result becomes the exit code.
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    return varnel::runProgram("varnel", [&] { return runVarnel(argc, argv); });
}
