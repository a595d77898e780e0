#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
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

// Answers the next message box with a key or a click on the named button,
// and keeps the names of its buttons and which of them Enter presses.
struct BoxAnswer {
    QStringList buttons;
    QString enterPresses;
    QString details;
    bool found = false;

    void arm(QWidget* owner, const QString& click, int key = 0) {
        QTimer::singleShot(0, owner, [this, click, key] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            found = true;
            for (QAbstractButton* button : box->buttons()) {
                buttons << button->text();
            }
            buttons.sort();
            enterPresses = box->defaultButton() ? box->defaultButton()->text() : QString();
            details = box->detailedText();
            if (key != 0) {
                QTest::keyClick(box, Qt::Key(key));
            } else {
                box->findChild<QPushButton*>(click)->click();
            }
        });
    }
};

// Convert over rows converted already: Enter converts only the others, or,
// when no others are left, nothing; Escape always cancels.
TEST(UserDialogs, TheConvertAgainQuestionDefaultsToWritingNoSecondCopies) {
    using Reconvert = UserDialogs::Reconvert;
    const struct {
        bool othersLeft;
        const char* click;  // empty: the key
        int key;
        Reconvert answer;
        QStringList buttons;
        const char* enterPresses;
    } cases[] = {
        {true,
         "",
         Qt::Key_Return,
         Reconvert::Others,
         {"All Again", "Cancel", "Only the Others"},
         "Only the Others"},
        {true,
         "all",
         0,
         Reconvert::All,
         {"All Again", "Cancel", "Only the Others"},
         "Only the Others"},
        {true,
         "",
         Qt::Key_Escape,
         Reconvert::Cancel,
         {"All Again", "Cancel", "Only the Others"},
         "Only the Others"},
        {false, "", Qt::Key_Return, Reconvert::Cancel, {"Cancel", "Convert Again"}, "Cancel"},
        {false, "all", 0, Reconvert::All, {"Cancel", "Convert Again"}, "Cancel"},
    };
    QtUserDialogs dialogs;
    QWidget owner;
    owner.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.click) + std::to_string(c.key) +
                     (c.othersLeft ? " others" : ""));
        BoxAnswer answer;
        answer.arm(&owner, c.click, c.key);
        EXPECT_EQ(dialogs.askReconvert(&owner, "Converted already", c.othersLeft), c.answer);
        ASSERT_TRUE(answer.found);
        EXPECT_EQ(answer.buttons, c.buttons);
        EXPECT_EQ(answer.enterPresses, c.enterPresses);
    }
}

// The end of a run: closing is the default, the other button asks for the folder.
TEST(UserDialogs, TheEndOfRunBoxOpensTheFolderOnlyWhenAsked) {
    QtUserDialogs dialogs;
    QWidget owner;
    owner.show();
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open);
        BoxAnswer answer;
        answer.arm(&owner, "openFolder", open ? 0 : Qt::Key_Return);
        EXPECT_EQ(dialogs.runEnded(&owner, "2 of 3 files converted", "every failure", true), open);
        ASSERT_TRUE(answer.found);
        EXPECT_EQ(answer.buttons, (QStringList{"Close", "Open Output Folder", "Show Details..."}));
        EXPECT_EQ(answer.enterPresses, "Close");
        EXPECT_EQ(answer.details, "every failure");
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
