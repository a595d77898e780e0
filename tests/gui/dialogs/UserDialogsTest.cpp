#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "TestSupport.h"
#include "dialogs/UserDialogs.h"

namespace varnel::gui {
namespace {

// The real file dialog of Add files: several existing files may be chosen,
// the first filter is the one in force, it opens in the folder given, and
// Cancel gives nothing.
TEST(UserDialogs, OpenFilesOffersManyExistingFilesUnderTheFirstFilter) {
    test::TempDir dir;
    test::writeToneWav(dir / "a.wav", 22050, 1, 0.2);
    test::writeToneWav(dir / "b.wav", 22050, 1, 0.2);
    const QString folder = QString::fromStdString(dir.path().string());
    const QStringList filters = {"All Supported Files (*.mp3 *.wav)", "WAV Files(*.wav) (*.wav)",
                                 "All Files(*.*) (*)"};
    QtUserDialogs dialogs;
    QWidget owner;
    owner.show();

    struct Seen {
        bool found = false;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QString filter;
        QString title;
        QString directory;
    };
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "Ok" : "Cancel");
        Seen seen;
        QTimer::singleShot(0, &owner, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            seen = {true, dialog->fileMode(), dialog->selectedNameFilter(), dialog->windowTitle(),
                    dialog->directory().absolutePath()};
            if (accept) {
                dialog->selectFile(QString::fromStdString((dir / "b.wav").string()));
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        });
        const QStringList chosen = dialogs.openFiles(&owner, "Add File", filters, folder);
        ASSERT_TRUE(seen.found) << "no file dialog was shown";
        EXPECT_EQ(seen.mode, QFileDialog::ExistingFiles);
        // The descriptions carry their own pattern texts, so the dialog shows
        // them without the patterns it filters by.
        EXPECT_EQ(seen.filter, "All Supported Files");
        EXPECT_EQ(seen.title, "Add File");
        EXPECT_EQ(seen.directory, folder);
        if (accept) {
            EXPECT_EQ(chosen, QStringList{QString::fromStdString((dir / "b.wav").string())});
        } else {
            EXPECT_TRUE(chosen.isEmpty());
        }
    }
}

// Whatever folder it is given, the dialog opens with no file name typed in.
TEST(UserDialogs, OpenFilesTypesNoFileName) {
    test::TempDir dir;
    QtUserDialogs dialogs;
    QWidget owner;
    owner.show();
    for (const std::string& name : {std::string(), std::string("gone")}) {
        SCOPED_TRACE(name);
        const QString folder = QString::fromStdString((dir / name).string());
        QString typed = "no dialog";
        QTimer::singleShot(0, &owner, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            typed = name ? name->text() : QString("no name box");
            dialog->reject();
        });
        dialogs.openFiles(&owner, "Add File", {"All Files (*)"}, folder);
        EXPECT_EQ(typed, "");
    }
}

}  // namespace
}  // namespace varnel::gui
