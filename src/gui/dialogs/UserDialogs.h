#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QMessageBox;
class QWidget;

namespace varnel::gui {

// The modal questions and messages of the program, behind an interface so
// that tests answer them without a modal loop.
class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // An information box with OK ("Please stop converting first!").
    virtual void information(QWidget* parent, const QString& text) = 0;
    // An error box with OK; the text names the file and the cause.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    // The file open dialog with multiple selection. `filters` are Qt name
    // filters in order; the first is preselected. Empty when cancelled.
    virtual QStringList openFiles(QWidget* parent, const QString& caption,
                                  const QStringList& filters, const QString& folder) = 0;

    // Convert found rows that were converted already: convert only the others
    // (the default answer), all of them again, or nothing. When no other rows
    // are left only All and Cancel are offered, Cancel the default.
    enum class Reconvert { Others, All, Cancel };
    virtual Reconvert askReconvert(QWidget* parent, const QString& text, bool othersLeft) = 0;
    // The box at the end of a run: `text` tells how it went, `details` lists
    // each failure in full (empty when none); `failed` gives it a warning's
    // look. True when the user asked for the output folder to be opened.
    virtual bool runEnded(QWidget* parent, const QString& text, const QString& details,
                          bool failed) = 0;
};

// The real boxes and dialogs.
// The box that tells how a run ended: `details` under Show Details, an Open
// Output Folder button, Close as Enter and Escape.
std::unique_ptr<QMessageBox> makeRunEndedBox(QWidget* parent, const QString& text,
                                             const QString& details, bool failed);

class QtUserDialogs : public UserDialogs {
public:
    void information(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    QStringList openFiles(QWidget* parent, const QString& caption, const QStringList& filters,
                          const QString& folder) override;
    Reconvert askReconvert(QWidget* parent, const QString& text, bool othersLeft) override;
    bool runEnded(QWidget* parent, const QString& text, const QString& details,
                  bool failed) override;
};

}  // namespace varnel::gui
