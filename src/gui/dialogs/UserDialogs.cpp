#include "dialogs/UserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "skin/WindowLook.h"

namespace varnel::gui {

void QtUserDialogs::information(QWidget* parent, const QString& text) {
    skin::makeMessageBox(parent, QMessageBox::Information, text, QMessageBox::Ok)->exec();
}

void QtUserDialogs::error(QWidget* parent, const QString& text) {
    skin::makeMessageBox(parent, QMessageBox::Critical, text, QMessageBox::Ok)->exec();
}

bool QtUserDialogs::confirm(QWidget* parent, const QString& text) {
    return skin::makeMessageBox(parent, QMessageBox::Question, text,
                                QMessageBox::Yes | QMessageBox::No)
               ->exec() == QMessageBox::Yes;
}

QStringList QtUserDialogs::openFiles(QWidget* parent, const QString& caption,
                                     const QStringList& filters, const QString& folder) {
    QFileDialog dialog(parent, caption, folder);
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
