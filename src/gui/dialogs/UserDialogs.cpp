/*
 * Implements the program's modal boxes on top of skin::makeMessageBox. Each box is built, run with
 * exec(), and the button the user clicked decides the return value. askReconvert and
 * makeRunEndedBox add their own buttons, give them object names so they can be found again, and
 * take the style's icon off the Cancel or Close button. makeRunEndedBox only builds the run-end
 * box; runEnded runs it and finds its Open Output Folder button again by that object name.
 */
#include "dialogs/UserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include "skin/WindowLook.h"

namespace varnel::gui {

void QtUserDialogs::information(QWidget* parent, const QString& text) {
    skin::makeMessageBox(parent, QMessageBox::Information, text, QMessageBox::Ok)->exec();
}

void QtUserDialogs::error(QWidget* parent, const QString& text) {
    skin::makeMessageBox(parent, QMessageBox::Critical, text, QMessageBox::Ok)->exec();
}

bool QtUserDialogs::confirm(QWidget* parent, const QString& text) {
    // Only Yes returns true; No, or closing the box any other way, returns false.
    return skin::makeMessageBox(parent, QMessageBox::Question, text,
                                QMessageBox::Yes | QMessageBox::No)
               ->exec() == QMessageBox::Yes;
}

QStringList QtUserDialogs::openFiles(QWidget* parent, const QString& caption,
                                     const QStringList& filters, const QString& folder) {
    // Given as the directory, never with the constructor: a path the dialog
    // cannot open as a folder would end up typed in as the file name.
    QFileDialog dialog(parent, caption);
    dialog.setDirectory(folder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The descriptions carry their own pattern texts.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    // first() on an empty list is undefined, so preselection happens only when there are filters.
    if (!filters.isEmpty()) {
        dialog.selectNameFilter(filters.first());
    }
    // A cancelled or closed dialog returns an empty list, which callers read as "nothing chosen".
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}

UserDialogs::Reconvert QtUserDialogs::askReconvert(QWidget* parent, const QString& text,
                                                   bool othersLeft) {
    const auto made =
        skin::makeMessageBox(parent, QMessageBox::Question, text, QMessageBox::NoButton);
    QMessageBox& box = *made;
    box.setObjectName("reconvertBox");
    // Stays null when othersLeft is false, which makes Cancel the default button below.
    QPushButton* others = nullptr;
    if (othersLeft) {
        others = box.addButton(QStringLiteral("Only the Others"), QMessageBox::AcceptRole);
        others->setObjectName("others");
    }
    // With othersLeft, All takes YesRole so that Others keeps AcceptRole. Without it, All is the
    // accept button: for example, othersLeft false offers only Convert Again and Cancel, with
    // Cancel as the default.
    QPushButton* all =
        box.addButton(othersLeft ? QStringLiteral("All Again") : QStringLiteral("Convert Again"),
                      othersLeft ? QMessageBox::YesRole : QMessageBox::AcceptRole);
    all->setObjectName("all");
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Clears the icon the style puts on standard buttons, so Cancel matches the plain text
    // buttons.
    cancel->setIcon(QIcon());
    // Enter never writes second copies unless they are the only thing asked about.
    box.setDefaultButton(others != nullptr ? others : cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // clickedButton() can be null, and others is null without othersLeft. The second test keeps
    // two nulls from counting as Others.
    if (box.clickedButton() == others && others != nullptr) {
        return Reconvert::Others;
    }
    // Anything other than All, including Cancel or Escape, gives Cancel.
    return box.clickedButton() == all ? Reconvert::All : Reconvert::Cancel;
}

std::unique_ptr<QMessageBox> makeRunEndedBox(QWidget* parent, const QString& text,
                                             const QString& details, bool failed) {
    auto box =
        skin::makeMessageBox(parent, failed ? QMessageBox::Warning : QMessageBox::Information, text,
                             QMessageBox::NoButton);
    box->setObjectName("runEndedBox");
    box->setDetailedText(details);
    QPushButton* open =
        box->addButton(QStringLiteral("Open Output Folder"), QMessageBox::ActionRole);
    open->setObjectName("openFolder");
    QPushButton* close = box->addButton(QMessageBox::Close);
    close->setIcon(QIcon());
    box->setDefaultButton(close);
    box->setEscapeButton(close);
    return box;
}

bool QtUserDialogs::runEnded(QWidget* parent, const QString& text, const QString& details,
                             bool failed) {
    const auto box = makeRunEndedBox(parent, text, details, failed);
    box->exec();
    // Matches the object name set in makeRunEndedBox. If either name changes, this returns false
    // for every click.
    return box->clickedButton() == box->findChild<QPushButton*>("openFolder");
}

}  // namespace varnel::gui
