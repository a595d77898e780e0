/*
 * A modal editor for the tag texts and cover picture of every job row. When it is shown, it lists
 * the rows by caption and takes a working copy of each row's record. The boxes show the selected
 * row's record, and each change is stored back into that record at once. Choosing another row
 * reloads the boxes, and an "All" button writes one box's text into every record. Ok copies the
 * records and title-based captions into the job list, and Reset rebuilds the list and the copy
 * from it. Both are dropped however the dialog closes.
 */
#include "tags/Tfm_id3.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "convert/TagBridge.h"
#include "dialogs/UserDialogs.h"
#include "dialogs/WindowPlacement.h"
#include "joblist/JobList.h"
#include "joblist/JobTexts.h"
#include "skin/WindowLook.h"
#include "skinfile/TSkin.h"
#include "tags/GenreNames.h"
#include "tags/TagPicture.h"

namespace varnel::gui {
namespace {

// The text of any of the six boxes.
QString textOf(QWidget* box) {
    // Line edits and the genre combo are checked first. The only other kind of box in the rows is
    // the comment's plain-text edit, which the last cast covers.
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        return line->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(box)) {
        return combo->currentText();
    }
    return static_cast<QPlainTextEdit*>(box)->toPlainText();
}

// Takes the string's size rather than stopping at a terminating zero, so every byte of the stored
// UTF-8 text is read.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// For example "3" and "12" give "3/12", "3" with an empty total gives "3", and an empty number
// with total "12" gives "/12".
QString numberAndTotal(const std::string& number, const std::string& total) {
    return fromUtf8(total.empty() ? number : number + "/" + total);
}

// The side, in pixels, of the square cover label and of the box the picture is scaled to fit.
constexpr int kThumbnail = 64;

}  // namespace

// Converted in array order, so each name keeps its position. FormShow compares the resulting count
// with the array size to tell whether the combo is already filled.
QStringList Tfm_id3::genreNames() {
    QStringList names;
    for (const std::string_view name : kGenreNames) {
        names << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    return names;
}

Tfm_id3::Tfm_id3(JobList& jobs, QWidget* parent) : QDialog(parent), jobs_(jobs) {
    setObjectName("fm_id3");
    skin::useDialogFrame(this);
    setWindowTitle("ID3 Edit");
    setModal(true);

    // One column of captions with whole-row, single selection and no in-place editing. Captions
    // change only through renameSelectedRow, Reset and the list being refilled.
    files_ = new QTableWidget(0, 1, this);
    files_->setObjectName("lv_id3");
    files_->setHorizontalHeaderLabels({"File Name"});
    files_->horizontalHeader()->setSectionsClickable(false);
    files_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    files_->horizontalHeader()->setStretchLastSection(true);
    files_->verticalHeader()->hide();
    files_->verticalHeader()->setDefaultSectionSize(files_->fontMetrics().height() + 6);
    files_->setShowGrid(true);
    files_->setSelectionBehavior(QAbstractItemView::SelectRows);
    files_->setSelectionMode(QAbstractItemView::SingleSelection);
    files_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    files_->setWordWrap(false);
    files_->setMinimumWidth(180);
    // Every selection change, including one made by clicking, reloads the boxes from the newly
    // selected record.
    connect(files_, &QTableWidget::itemSelectionChanged, this, &Tfm_id3::lv_id3Click);

    title_ = new QLineEdit(this);
    title_->setObjectName("edt_tatal");
    artist_ = new QLineEdit(this);
    artist_->setObjectName("edt_art");
    album_ = new QLineEdit(this);
    album_->setObjectName("edt_alb");
    year_ = new QLineEdit(this);
    year_->setObjectName("edt_year");
    genre_ = new QComboBox(this);
    genre_->setObjectName("edt_genre");
    // Editable so any genre can be typed. NoInsert keeps typed names out of the offered list.
    genre_->setEditable(true);
    genre_->setInsertPolicy(QComboBox::NoInsert);
    // Typed names stay as typed; the list only offers.
    genre_->setCompleter(nullptr);
    genre_->setMaxVisibleItems(16);
    genre_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    genre_->setMinimumContentsLength(8);
    comment_ = new QPlainTextEdit(this);
    comment_->setObjectName("edt_com");
    comment_->setTabChangesFocus(true);
    comment_->setMinimumHeight(comment_->fontMetrics().lineSpacing() * 3 + 10);

    albumArtist_ = new QLineEdit(this);
    albumArtist_->setObjectName("edt_albumartist");
    track_ = new QLineEdit(this);
    track_->setObjectName("edt_track");
    // Shows the "number/total" form that storeNumber splits into two fields.
    track_->setPlaceholderText("3/12");
    disc_ = new QLineEdit(this);
    disc_->setObjectName("edt_disc");
    disc_->setPlaceholderText("1/2");

    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    struct Row {
        QWidget* box;
        const char* label;
        const char* button;
        Field field;  // stored by "All"; none for the track, which no two rows share
    };
    // The array order is the grid order. The track row has no button name, so it gets no "All"
    // button.
    const Row rows[] = {{title_, "Title:", "Button1", &AudioFileinfo::Title},
                        {artist_, "Artist: ", "Button2", &AudioFileinfo::Artist},
                        {album_, "Album: ", "Button3", &AudioFileinfo::Album},
                        {albumArtist_, "Album Artist:", "Button8", &AudioFileinfo::AlbumArtist},
                        {track_, "Track:", nullptr, nullptr},
                        {disc_, "Disc:", "Button9", &AudioFileinfo::Disc},
                        {year_, "Year: ", "Button4", &AudioFileinfo::Year},
                        {genre_, "Genre:", "Button5", &AudioFileinfo::Genre},
                        {comment_, "Comment: ", "Button6", &AudioFileinfo::Comment}};
    // Counts grid lines. After the loop it equals the number of rows, which the cover column and
    // the stretch row rely on.
    int line = 0;
    for (const Row& row : rows) {
        const int i = line++;
        // The labels are drawn in the skin's look once the main window has
        // loaded its skin, and in the dialog's own font before that.
        auto* label = new TSkinLabel(group);
        label->setCaption(row.label);
        // The comment box is several lines tall, so its label and button sit at its top instead of
        // its middle.
        const Qt::Alignment top = row.box == comment_ ? Qt::AlignTop : Qt::Alignment();
        grid->addWidget(label, i, 0, top | Qt::AlignLeft);
        grid->addWidget(row.box, i, 1);
        if (row.button == nullptr) {
            continue;
        }
        auto* all = new QPushButton("All", group);
        all->setObjectName(row.button);
        // As wide as its word: the boxes take the room.
        all->setFixedWidth(all->fontMetrics().horizontalAdvance(all->text()) + 24);
        all->setAutoDefault(false);
        grid->addWidget(all, i, 2, top);
        // The disc's "All" writes both parts that splitNumberAndTotal returns, so every record
        // gets the disc number and the disc total together.
        if (row.box == disc_) {
            connect(all, &QPushButton::clicked, this, [this] {
                const auto [disc, total] = splitNumberAndTotal(disc_->text().toStdString());
                storeInAll(&AudioFileinfo::Disc, QString::fromStdString(disc));
                storeInAll(&AudioFileinfo::DiscTotal, QString::fromStdString(total));
            });
            continue;
        }
        // The box and field are captured by value because `row` is a loop-local that is gone when
        // the button is clicked.
        connect(all, &QPushButton::clicked, this,
                [this, box = row.box, field = row.field] { storeInAll(field, textOf(box)); });
    }

    // The cover picture, beside the texts.
    picture_ = new QLabel("No picture", group);
    picture_->setObjectName("img_cover");
    picture_->setFixedSize(kThumbnail, kThumbnail);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setWordWrap(true);
    picture_->setFrameShape(QFrame::StyledPanel);
    auto* replace = new QPushButton("Replace…", group);
    replace->setObjectName("btn_cover_replace");
    auto* remove = new QPushButton("Remove", group);
    remove->setObjectName("btn_cover_remove");
    for (QPushButton* button : {replace, remove}) {
        button->setAutoDefault(false);
    }
    connect(replace, &QPushButton::clicked, this, &Tfm_id3::replacePicture);
    connect(remove, &QPushButton::clicked, this, &Tfm_id3::removePicture);
    auto* cover = new QVBoxLayout;
    cover->addWidget(picture_, 0, Qt::AlignHCenter);
    cover->addWidget(replace);
    cover->addWidget(remove);
    cover->addStretch();
    grid->addLayout(cover, 0, 3, line, 1);

    // Every change goes into the selected row's record at once.
    connect(title_, &QLineEdit::textChanged, this,
            [this](const QString& text) { store(&AudioFileinfo::Title, text); });
    connect(artist_, &QLineEdit::textChanged, this,
            [this](const QString& text) { store(&AudioFileinfo::Artist, text); });
    connect(album_, &QLineEdit::textChanged, this,
            [this](const QString& text) { store(&AudioFileinfo::Album, text); });
    connect(year_, &QLineEdit::textChanged, this,
            [this](const QString& text) { store(&AudioFileinfo::Year, text); });
    connect(genre_, &QComboBox::editTextChanged, this,
            [this](const QString& text) { store(&AudioFileinfo::Genre, text); });
    connect(comment_, &QPlainTextEdit::textChanged, this,
            [this] { store(&AudioFileinfo::Comment, comment_->toPlainText()); });
    connect(albumArtist_, &QLineEdit::textChanged, this,
            [this](const QString& text) { store(&AudioFileinfo::AlbumArtist, text); });
    connect(track_, &QLineEdit::textChanged, this, [this](const QString& text) {
        storeNumber(&AudioFileinfo::Track, &AudioFileinfo::TrackTotal, text);
    });
    connect(disc_, &QLineEdit::textChanged, this, [this](const QString& text) {
        storeNumber(&AudioFileinfo::Disc, &AudioFileinfo::DiscTotal, text);
    });
    // Only when editing ends, not on each keystroke, does the row's caption in the list follow the
    // title.
    connect(title_, &QLineEdit::editingFinished, this, &Tfm_id3::renameSelectedRow);

    auto* reset = new QPushButton("Reset", this);
    reset->setObjectName("Button7");
    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("btn_ok");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btn_cancel");
    // Return in a box does not close the editor.
    for (QPushButton* button : {reset, ok, cancel}) {
        button->setAutoDefault(false);
    }
    connect(reset, &QPushButton::clicked, this, &Tfm_id3::Button7Click);
    connect(ok, &QPushButton::clicked, this, &Tfm_id3::btn_okClick);
    connect(cancel, &QPushButton::clicked, this, &Tfm_id3::reject);

    // The boxes take the width, the comment the height the window is given.
    grid->setColumnStretch(1, 1);
    // The last row is the comment, so extra height goes to the comment box.
    grid->setRowStretch(line - 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(reset);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QHBoxLayout;
    top->addWidget(files_, 2);
    top->addWidget(group, 5);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // The layout's minimum size, grown to at least 640 by 400.
    resize(layout->minimumSize().expandedTo(QSize(640, 400)));
}

// FormShow reads startRow_ while exec shows the dialog. It is set back to 0 afterwards so a later
// plain show opens on the first row.
int Tfm_id3::showEditor(int row) {
    startRow_ = row;
    const int result = exec();
    startRow_ = 0;
    return result;
}

void Tfm_id3::showEvent(QShowEvent* event) {
    // Only shows caused by the program reload the list and working copy. A spontaneous show from
    // the window system, such as restoring a minimised window, would otherwise throw away unsaved
    // edits.
    if (!event->spontaneous()) {
        FormShow();
    }
    QDialog::showEvent(event);
}

void Tfm_id3::done(int result) {
    // However the editor closes, the list is emptied and the working copy dropped.
    {
        // Blocked so that emptying the table does not run lv_id3Click, which would reselect a row
        // and reload the boxes.
        const QSignalBlocker block(files_);
        files_->setRowCount(0);
    }
    work_.clear();
    QDialog::done(result);
}

int Tfm_id3::selectedRow() const {
    // Selection is single, so at most one row is selected. The result is -1 when none is.
    const QModelIndexList rows = files_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Tfm_id3::fillList() {
    // Blocked so that adding rows fires no selection handling before work_ matches the new list.
    const QSignalBlocker block(files_);
    files_->setRowCount(0);
    files_->setRowCount(jobs_.count());
    for (int i = 0; i < jobs_.count(); ++i) {
        files_->setItem(i, 0, new QTableWidgetItem(fromUtf8(jobs_.row(i).caption)));
    }
}

void Tfm_id3::FormShow() {
    if (QWidget* main = parentWidget()) {
        // Beside the main window, so that its list stays in view.
        placeBesideMainWindow(this, main->window());
    }
    // Fills the list on the first show, when the combo is empty. The blocker stops editTextChanged
    // from storing into a record, and the typed text is put back after the clear.
    if (genre_->count() != static_cast<int>(kGenreNames.size())) {
        const QSignalBlocker block(genre_);
        const QString typed = genre_->currentText();
        genre_->clear();
        genre_->addItems(genreNames());
        genre_->setCurrentIndex(-1);
        genre_->setEditText(typed);
    }
    // With no jobs, nothing is listed and work_ stays empty, so every store finds no selected row.
    if (jobs_.count() == 0) {
        return;
    }
    fillList();
    // A start row outside the list falls back to the first row. For example, 5 with 3 jobs gives
    // 0.
    const int first = startRow_ >= 0 && startRow_ < jobs_.count() ? startRow_ : 0;
    {
        const QSignalBlocker block(files_);
        // Selected with signals blocked because work_ is not filled yet. The loadBoxes call at the
        // end does the loading that lv_id3Click would have done.
        files_->selectRow(first);
    }
    files_->scrollToItem(files_->item(first, 0));
    // The row that lv_id3Click restores if the selection is ever emptied.
    remembered_ = first;
    work_.assign(static_cast<std::size_t>(jobs_.count()), AudioFileinfo{});
    for (int i = 0; i < jobs_.count(); ++i) {
        // Each record is copied from the job list, so edits stay in work_ until Ok.
        work_[static_cast<std::size_t>(i)] = jobs_.info(i);
    }
    loadBoxes(true);
}

// titleFromCaption: opening and Reset show the row's caption where its record
// has no title, so that Ok gives such a row its caption as title.
void Tfm_id3::loadBoxes(bool titleFromCaption) {
    const int row = selectedRow();
    // With no valid row, every box is cleared. The stores these clears fire find no selected row
    // and change nothing.
    if (row < 0 || row >= static_cast<int>(work_.size())) {
        for (QLineEdit* box : {artist_, album_, title_, albumArtist_, track_, disc_}) {
            box->clear();
        }
        showPicture();
        comment_->clear();
        genre_->setEditText(QString());
        year_->clear();
        return;
    }
    // Each box stores into the record as it is set, so the record is copied first.
    const AudioFileinfo record = work_[static_cast<std::size_t>(row)];
    artist_->setText(fromUtf8(record.Artist));
    album_->setText(fromUtf8(record.Album));
    QString title = fromUtf8(record.Title);
    if (title.isEmpty() && titleFromCaption) {
        // The caption shown in the list stands in for the title. Setting it fires store, so the
        // record itself receives that title.
        title = files_->item(row, 0)->text();
    }
    title_->setText(title);
    comment_->setPlainText(fromUtf8(record.Comment));
    genre_->setEditText(fromUtf8(record.Genre));
    year_->setText(fromUtf8(record.Year));
    albumArtist_->setText(fromUtf8(record.AlbumArtist));
    // Setting the track text fires storeNumber, which splits it back into the track and its total.
    // For example, "3/12" gives "3" and "12".
    track_->setText(numberAndTotal(record.Track, record.TrackTotal));
    disc_->setText(numberAndTotal(record.Disc, record.DiscTotal));
    showPicture();
}

// Runs on every selection change. If the selection is emptied while rows exist, it reselects the
// remembered row, clamped to the last row. For example, a remembered row of 4 with 3 rows gives
// row 2.
void Tfm_id3::lv_id3Click() {
    if (files_->rowCount() == 0) {
        return;
    }
    if (selectedRow() < 0) {
        const QSignalBlocker block(files_);
        files_->selectRow(std::min(remembered_, files_->rowCount() - 1));
    }
    remembered_ = selectedRow();
    loadBoxes(false);
}

void Tfm_id3::store(Field field, const QString& text) {
    const int row = selectedRow();
    if (row >= 0 && row < static_cast<int>(work_.size())) {
        // Writes through the pointer to member, so one method serves every text field. The text is
        // stored as UTF-8.
        work_[static_cast<std::size_t>(row)].*field = text.toStdString();
    }
}

void Tfm_id3::storeInAll(Field field, const QString& text) {
    // Bounded by both the table and the working copy, so neither is indexed past its end.
    const int rows = std::min(files_->rowCount(), static_cast<int>(work_.size()));
    for (int i = 0; i < rows; ++i) {
        work_[static_cast<std::size_t>(i)].*field = text.toStdString();
    }
}

void Tfm_id3::storeNumber(Field number, Field total, const QString& text) {
    // Both parts are stored in the selected record only, through store.
    const auto [first, second] = splitNumberAndTotal(text.toStdString());
    store(number, QString::fromStdString(first));
    store(total, QString::fromStdString(second));
}

void Tfm_id3::showPicture() {
    const int row = selectedRow();
    // The previous thumbnail is dropped first, so a row without a picture never shows another
    // row's picture.
    picture_->setPixmap(QPixmap());
    if (row < 0 || row >= static_cast<int>(work_.size()) ||
        !work_[static_cast<std::size_t>(row)].Picture) {
        picture_->setText("No picture");
        return;
    }
    const CoverPicture& cover = *work_[static_cast<std::size_t>(row)].Picture;
    QPixmap pixmap;
    try {
        // A picture from a file's tag is read again: the list keeps no bytes.
        const std::string bytes =
            cover.Bytes ? *cover.Bytes : loadCoverPicture(cover, cover.From).bytes;
        // The format is detected from the bytes. Data that cannot be decoded leaves the pixmap
        // null.
        pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<uint>(bytes.size()));
    } catch (const std::exception&) {
        // Shown as unreadable; the conversion names the cause.
    }
    // A picture that cannot be drawn is shown by its MIME type text instead.
    if (pixmap.isNull()) {
        picture_->setText(fromUtf8(cover.Mime));
        return;
    }
    picture_->setPixmap(
        pixmap.scaled(kThumbnail, kThumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void Tfm_id3::replacePicture() {
    const int row = selectedRow();
    // Does nothing unless setDialogs has supplied the dialogs used to pick a file and report
    // errors.
    if (row < 0 || row >= static_cast<int>(work_.size()) || dialogs_ == nullptr) {
        return;
    }
    const QStringList files = dialogs_->openFiles(
        this, "Cover Picture",
        {"Pictures (*.jpg *.jpeg *.png *.gif *.bmp *.webp)", "All files (*)"}, QString());
    if (files.isEmpty()) {
        return;
    }
    const QString path = files.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs_->error(this, "Cannot open " + path + ": " + file.errorString());
        return;
    }
    // One byte past the limit tells a picture that is too large.
    const QByteArray read = file.read(kMaxPictureBytes + 1);
    const std::string bytes(read.constData(), static_cast<std::size_t>(read.size()));
    // An empty detected type is checked as "image/unknown". Only a picture that pictureProblem
    // accepts replaces the current one.
    const std::string mime = imageTypeOf(bytes);
    if (const auto problem = pictureProblem(mime.empty() ? "image/unknown" : mime,
                                            static_cast<std::int64_t>(bytes.size()), bytes)) {
        dialogs_->error(this, path + ": " + fromUtf8(*problem));
        return;
    }
    // The new picture keeps its bytes in memory, so showPicture and later steps need not read the
    // file again. Size is the number of bytes read.
    work_[static_cast<std::size_t>(row)].Picture =
        CoverPicture{.Mime = mime,
                     .Description = {},
                     .Size = static_cast<std::int64_t>(bytes.size()),
                     .From = path.toStdString(),
                     .FileIsPicture = true,
                     .Bytes = std::make_shared<const std::string>(bytes)};
    showPicture();
}

void Tfm_id3::removePicture() {
    const int row = selectedRow();
    if (row >= 0 && row < static_cast<int>(work_.size())) {
        // Only the selected record loses its picture. The label is refreshed in every case.
        work_[static_cast<std::size_t>(row)].Picture.reset();
    }
    showPicture();
}

void Tfm_id3::renameSelectedRow() {
    // Stores the title again before the caption is derived, so the record and the caption agree.
    store(&AudioFileinfo::Title, title_->text());
    const int row = selectedRow();
    const std::string caption = captionForTitle(title_->text().toStdString());
    // An empty caption from captionForTitle leaves the row's old caption in place.
    if (row >= 0 && !caption.empty()) {
        files_->item(row, 0)->setText(fromUtf8(caption));
    }
}

// Reset drops every edit and rebuilds the list and working copy from the job list. It always
// selects the first row, not the row the editor opened on.
void Tfm_id3::Button7Click() {
    {
        const QSignalBlocker block(files_);
        files_->setRowCount(0);
    }
    if (jobs_.count() == 0) {
        return;
    }
    fillList();
    {
        const QSignalBlocker block(files_);
        files_->selectRow(0);
    }
    work_.assign(static_cast<std::size_t>(jobs_.count()), AudioFileinfo{});
    for (int i = 0; i < jobs_.count(); ++i) {
        work_[static_cast<std::size_t>(i)] = jobs_.info(i);
    }
    loadBoxes(true);
}

void Tfm_id3::btn_okClick() {
    // The smallest of the three counts, so no index passes the end of the table, the job list or
    // the working copy.
    const int rows = std::min({files_->rowCount(), jobs_.count(), static_cast<int>(work_.size())});
    for (int i = 0; i < rows; ++i) {
        const AudioFileinfo& record = work_[static_cast<std::size_t>(i)];
        // The whole record is copied first, and then the caption is set only where the title
        // yields a non-empty caption.
        jobs_.setInfo(i, record);
        // The record keeps the title as typed; the caption, which names the
        // output file, takes its file-name-safe form.
        const std::string caption = captionForTitle(record.Title);
        if (!caption.empty()) {
            jobs_.setCaption(i, caption);
        }
    }
    // Accepting goes through done, which empties the list and the working copy.
    accept();
}

}  // namespace varnel::gui
