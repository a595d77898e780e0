#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "joblist/AudioFileinfo.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace varnel {
class JobList;
}

namespace varnel::gui {

// The tag editor: the six tag texts of every job row, edited in a working copy
// of the rows' records that only "Ok" copies back. Modal; the main window does
// not open it while a batch runs, so the job list holds still under it.
class Tfm_id3 : public QDialog {
    Q_OBJECT
public:
    explicit Tfm_id3(JobList& jobs, QWidget* parent = nullptr);

    // Shows the editor over the main window and returns when it is closed.
    int showEditor();

    // The 148 genre names it offers.
    static QStringList genreNames();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    using Field = std::string AudioFileinfo::*;

    void FormShow();
    void lv_id3Click();
    void Button7Click();
    void btn_okClick();

    void fillList();
    void loadBoxes(bool titleFromCaption);
    int selectedRow() const;
    void store(Field field, const QString& text);
    void storeInAll(Field field, const QString& text);
    void renameSelectedRow();

    JobList& jobs_;
    std::vector<AudioFileinfo> work_;
    int remembered_ = 0;

    QTableWidget* files_;
    QLineEdit* title_;
    QLineEdit* artist_;
    QLineEdit* album_;
    QLineEdit* year_;
    QComboBox* genre_;
    QPlainTextEdit* comment_;
};

}  // namespace varnel::gui
