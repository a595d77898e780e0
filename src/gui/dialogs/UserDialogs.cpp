#include "dialogs/UserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace varnel::gui {

void QtUserDialogs::information(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

void QtUserDialogs::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

bool QtUserDialogs::confirm(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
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
    if (!filters.isEmpty()) {
        dialog.selectNameFilter(filters.first());
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}

}  // namespace varnel::gui
