#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "joblist/AudioFileinfo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace varnel {
class JobList;
}

namespace varnel::gui {

class UserDialogs;

// The tag editor: the tag texts and the cover picture of every job row, edited in a working copy
// of the rows' records that only "Ok" copies back. Modal; the main window does
// not open it while a batch runs, so the job list holds still under it.
class Tfm_id3 : public QDialog {
    Q_OBJECT
public:
    explicit Tfm_id3(JobList& jobs, QWidget* parent = nullptr);

    // Where Replace… asks for a picture file and tells why one is refused.
    void setDialogs(UserDialogs* dialogs) { dialogs_ = dialogs; }

    // Shows the editor beside the main window, on the job row `row` (the first
    // when out of range), and returns when it is closed.
    int showEditor(int row = 0);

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
    // A number and its total, typed as "3/12".
    void storeNumber(Field number, Field total, const QString& text);
    void showPicture();
    void replacePicture();
    void removePicture();

    JobList& jobs_;
    std::vector<AudioFileinfo> work_;
    int remembered_ = 0;
    int startRow_ = 0;

    QTableWidget* files_;
    QLineEdit* title_;
    QLineEdit* artist_;
    QLineEdit* album_;
    QLineEdit* year_;
    QComboBox* genre_;
    QPlainTextEdit* comment_;
    QLineEdit* albumArtist_;
    QLineEdit* track_;
    QLineEdit* disc_;
    QLabel* picture_;
    UserDialogs* dialogs_ = nullptr;
};

}  // namespace varnel::gui
