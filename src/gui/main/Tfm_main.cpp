/*
 * The main window of the converter. It owns a ConversionSession, whose callbacks route messages,
 * warnings, step texts and progress back into the window, and it lays its list, format combo,
 * folder edit and status line over a loaded skin. When the skin cannot be loaded, it builds a
 * plain face of buttons instead. Start-up work runs once, on the first show: the skin, then the
 * session, the saved place and columns, and the list. Closing hands the window's place to the
 * session, flushes the list keeper and closes the other windows.
 */
#include "main/Tfm_main.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "base/Error.h"
#include "base/Paths.h"
#include "convert/OutputFormats.h"
#include "dialogs/Tfm_about.h"
#include "dialogs/Tfm_dir.h"
#include "dialogs/UserDialogs.h"
#include "dialogs/WindowPlacement.h"
#include "joblist/JobListKeeper.h"
#include "joblist/JobTexts.h"
#include "main/AppInfo.h"
#include "main/DesktopNotification.h"
#include "main/JobListModel.h"
#include "main/JobListView.h"
#include "settings/SettingsKeys.h"
#include "skinfile/SkinLook.h"

namespace varnel::gui {
namespace {

// Where the controls sit when the skin does not say: the list as the window
// has always had it, the boxes and the status line below it.
constexpr QRect kListRect(14, 100, 444, 201);
constexpr QRect kFormatRect(14, 310, 70, 22);
constexpr QRect kFolderRect(92, 310, 366, 22);
constexpr QRect kStatusRect(14, 344, 437, 16);
// The progress bar's width in pixels at a value of 10000, before a skin that is drawn wider or
// narrower than its design changes it in skinResized.
constexpr int kFullBarWidth = 437;

// The skin gives left, top, right and bottom edges; the result is turned into a width and height,
// so left 14 and right 458 give a width of 444. With no skin, no skin form for the window, or no
// object of that name, the fallback is returned.
QRect slotRect(TSkin* skin, QWidget* window, const QString& name, const QRect& fallback) {
    SkinForm* form = skin ? skin->GetFormObject(window) : nullptr;
    SkinObject* object = form ? form->FindObject(name) : nullptr;
    if (object == nullptr) {
        return fallback;
    }
    const SkinRect r = object->GetRect();
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace

// The session's callbacks are built first. One runs pending Qt events when the session calls it,
// others pass text to inform and warn and values to ShowProgress, and the fourth is left empty.
// The skin is created before the controls, menus and keys are built.
Tfm_main::Tfm_main(std::unique_ptr<SettingsStore> settings, UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), fullBarWidth_(kFullBarWidth) {
    setObjectName("fm_main");
    setWindowTitle(kApplicationTitle);
    resize(522, 419);
    move(255, 175);

    session_ = std::make_unique<ConversionSession>(
        std::move(settings), ConversionSession::Callbacks{
                                 [] { QCoreApplication::processEvents(QEventLoop::AllEvents); },
                                 [this](const std::string& text) { inform(text); },
                                 [this](int value) { ShowProgress(value); },
                                 nullptr,
                                 [this](const std::string& text) { warn(text); },
                                 [this](const std::string& text) {
                                     // A step text replaces the row summary in the status line;
                                     // updateProgressText clears it once no conversion runs.
                                     stepText_ = QString::fromStdString(text);
                                     updateProgressText();
                                 },
                             });

    const std::filesystem::path data = dataFolder();
    // With no data folder, the skin file is looked up by its bare name.
    skinFile_ = data.empty() ? QStringLiteral("mp3enc.dll")
                             : QString::fromStdString((data / "mp3enc.dll").string());
    // Both are replaceable members: launch and reportRunEnd check that they are set before calling
    // them.
    openExternal = [](const QString& target) {
        return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
    };
    notifyDesktop = [](const QString& text) { sendDesktopNotification(text); };

    // Returning false from this callback stops an add; showAddProgress does so once cancelAdd_ is
    // set.
    session_->jobs().setAddProgress(
        [this](int done, int total) { return showAddProgress(done, total); });

    Skin1 = new TSkin(this);
    Skin1->setObjectName("Skin1");
    connect(Skin1, &TSkin::OnClick, this, &Tfm_main::Skin1Click);
    connect(Skin1, &TSkin::formResized, this, &Tfm_main::skinResized);
    buildControls();
    buildListKeeping();
    buildMenus();
    buildKeys();

    // A single shot, 200 ms after it is started, that runs addHandedOver.
    handOverRetry_ = new QTimer(this);
    handOverRetry_->setObjectName("handOverRetry");
    handOverRetry_->setSingleShot(true);
    handOverRetry_->setInterval(200);
    connect(handOverRetry_, &QTimer::timeout, this, &Tfm_main::addHandedOver);
}

Tfm_main::~Tfm_main() {
    // Changes made after the close (a batch winding down) are kept too.
    try {
        // Failures go to stderr rather than to a box, and are caught so that no exception leaves
        // the destructor.
        keeper_->flush(JobListKeeper::Clock::now());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnel: %s\n", e.what());
    }
    // The model lets go of the list before the session that owns it goes.
    delete lv;
    lv = nullptr;
    delete model_;
    model_ = nullptr;
}

void Tfm_main::buildControls() {
    // The model works on the session's own job list, which is why it must go before the session.
    model_ = new JobListModel(session_->jobs(), this);
    lv = new JobListView(this);
    lv->setObjectName("lv");
    lv->setModel(model_);
    connect(lv, &JobListView::pathsDropped, this, &Tfm_main::addPaths);
    // The Delete key goes through the same dispatch as the Remove button.
    connect(lv, &JobListView::deletePressed, this, [this] { dispatch("b_Remove"); });
    connect(lv, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { p_action->popup(lv->viewport()->mapToGlobal(at)); });
    connect(model_, &JobListModel::statusChanged, this, &Tfm_main::batchRowChanged);
    // The model asks the window for each row's output name, which depends on the chosen format.
    model_->setOutputNamer([this](int row) { return outputName(row); });
    connect(lv->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Tfm_main::showSelectedOutput);
    // The columns' actions belong to the list view, so this can only run after lv exists.
    keepColumnsChosen();

    scmb = new FormatComboBox(this);
    scmb->setObjectName("scmb");
    for (const OutputFormatInfo& format : kOutputFormats) {
        scmb->addItem(
            QString::fromUtf8(format.text.data(), static_cast<qsizetype>(format.text.size())));
    }
    scmb->setCurrentIndex(0);
    // A new format changes the output names, so the model redraws them and the selected row's
    // output is shown again.
    connect(scmb, &QComboBox::currentIndexChanged, this, [this] {
        model_->refreshOutputs();
        showSelectedOutput();
    });
    ed_dir = new FolderEdit(this);
    ed_dir->setObjectName("ed_dir");
    connect(ed_dir, &QLineEdit::editingFinished, this, &Tfm_main::takeTypedFolder);
    // Styled with the default look for now; takeLook styles them again once the skin or the plain
    // face is chosen.
    styleMainControls(scmb, ed_dir);

    lb_progress = new QLabel(this);
    lb_progress->setObjectName("lb_progress");
    // Clicks pass through the label to whatever is drawn beneath it.
    lb_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    lb_progress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This first placement is redone by skinResized, or by buildPlainFace, once the skin has
    // loaded or failed.
    placeControls();
}

void Tfm_main::placeControls() {
    // The plain face ignores the skin, so every control takes its fallback rectangle.
    TSkin* skin = plainFace_ ? nullptr : Skin1;
    lv->setGeometry(slotRect(skin, this, "lv", kListRect));
    // The list's columns were made for the skin's own list width.
    const SkinForm* form = skin ? skin->GetFormObject(this) : nullptr;
    if (const SkinObject* list = form ? form->FindObject("lv") : nullptr) {
        const SkinRect placed = list->placedRect();
        const SkinRect design = list->designRect();
        // The view is widened by the difference between the list's placed and design widths; a
        // design 444 wide placed at 544 adds 100.
        lv->setExtraWidth((placed.right - placed.left) - (design.right - design.left));
    }
    scmb->setGeometry(slotRect(skin, this, "scmb", kFormatRect));
    ed_dir->setGeometry(slotRect(skin, this, "ed_dir", kFolderRect));
    // The batch's status line sits just above the progress bar unless the skin
    // gives it a place of its own.
    QRect status = kStatusRect;
    // An empty fallback is invalid, so only a skin with a "pb" object moves the status line. For
    // example, a bar with its top at 364 puts the line at top 346, 16 high and fullBarWidth_ wide.
    if (const QRect bar = slotRect(skin, this, "pb", QRect()); bar.isValid()) {
        status = QRect(bar.left(), bar.top() - 18, fullBarWidth_, 16);
    }
    lb_progress->setGeometry(slotRect(skin, this, "status", status));
    for (QWidget* control : {static_cast<QWidget*>(lv), static_cast<QWidget*>(scmb),
                             static_cast<QWidget*>(ed_dir), static_cast<QWidget*>(lb_progress)}) {
        // Raised above the sibling widgets, so the skin's surface does not cover them.
        control->raise();
    }
}

void Tfm_main::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent runs on every show; started_ limits FormShow to the first.
    if (!started_) {
        FormShow();
    }
}

void Tfm_main::FormShow() {
    if (started_) {
        return;
    }
    started_ = true;
    applySkin();
    showKeysInTooltips();
    // A failure here is shown, but the list is still restored and the window still placed.
    try {
        session_->startUp();
        restorePlace();
        restoreColumns();
        fillCodecList();
        namingChanged();
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    restoreList();
    // The usual place is for a large enough screen; a small one gets the
    // window whole.
    varnel::gui::keepOnScreen(this);
    // The edit is set after startUp, so it shows the converter's folder as start-up left it.
    ed_dir->setText(outputFolder());
}

void Tfm_main::applySkin() {
    try {
        // Any exception from loading or applying the skin gives the default look and the plain
        // face instead.
        Skin1->LoadSkin(skinFile_);
        Skin1->ApplySkin(this);
        Skin1->ApplySkinForm(this, "Varnel");
    } catch (const std::exception& e) {
        takeLook(windowLook(skinfile::SkinDesc{}));
        buildPlainFace(QString::fromUtf8(e.what()));
        return;
    }
    takeLook(windowLook(*Skin1->description()));
    // The status line reads as the skin's other labels do, not smaller.
    if (const SkinLabelLook& look = currentLabelLook(); look.fromSkin) {
        lb_progress->setFont(look.font);
    }
    SkinForm* form = Skin1->GetFormObject(this);
    // Both are null when the skin has no such object; ShowProgress and this method check them
    // before use.
    pbpos_ = form ? form->FindObject("pbpos") : nullptr;
    pb_ = form ? form->FindObject("pb") : nullptr;
    // skinResized runs first, so ShowProgress draws with the skin's bar rectangle and width.
    skinResized();
    ShowProgress(0);
    if (pbpos_ != nullptr) {
        pbpos_->SetValue(0);
        pbpos_->Redraw();
    }
}

void Tfm_main::takeLook(const skin::WindowLook& look) {
    // Every window of the program, dialogs and boxes included, looks like the face.
    skin::applyWindowLook(look);
    styleMainControls(scmb, ed_dir, look);
}

void Tfm_main::buildPlainFace(const QString& reason) {
    plainFace_ = true;
    Skin1->hide();
    // setWindowFlags hides a visible widget, so its state is noted beforehand and the window is
    // shown again afterwards.
    if (windowFlags().testFlag(Qt::FramelessWindowHint)) {
        // The skin got as far as taking the frame away.
        const bool shown = isVisible();
        setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
        clearMask();
        if (shown) {
            show();
        }
    }
    // The same size the constructor gives the window, now fixed, since the plain face is laid out
    // in fixed pixels.
    setFixedSize(522, 419);

    struct Entry {
        const char* name;
        const char* caption;
        const char* tooltip;
    };
    // The menu buttons first, as in the skin, then the commands.
    const Entry menus[] = {{"file", "File", "File menu"},
                           {"Action", "Action", "Action menu"},
                           {"Settings", "Settings", "Settings"},
                           {"Help", "Help", "Help menu"}};
    const Entry commands[] = {{"b_Add", "Add", "Add files"},
                              {"b_AddFolder", "Folder+", "Add a folder's files"},
                              {"b_Remove", "Remove", "Remove selected"},
                              {"b_Clear", "Clear", "Clear the list"},
                              {"b_id3", "Tags", "Edit tags"},
                              {"b_Convert", "Convert", "Convert all files"},
                              {"b_Stop", "Stop", "Stop converting"},
                              {"b_dir", "Folder", "Choose the output folder"},
                              {"b_Open", "Open", "Open the output folder"},
                              {"Helpp", "?", "Help"}};
    auto* bar = new QWidget(this);
    bar->setObjectName("plainButtons");
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    // Two rows in one layout: the menu buttons on top, then the commands, each row pushed to the
    // left by its stretch.
    for (const auto& group : {std::vector<Entry>(std::begin(menus), std::end(menus)),
                              std::vector<Entry>(std::begin(commands), std::end(commands))}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        for (const Entry& entry : group) {
            auto* button = new QPushButton(QString::fromLatin1(entry.caption), bar);
            button->setObjectName(QString::fromLatin1(entry.name));
            button->setAccessibleName(QString::fromLatin1(entry.tooltip));
            button->setToolTip(QString::fromLatin1(entry.tooltip));
            // Narrow enough that ten fit the window's width.
            button->setMinimumWidth(0);
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            const QString name = QString::fromLatin1(entry.name);
            // Each button passes its entry's name to dispatch, the name the control of the same
            // purpose has in the skin.
            connect(button, &QPushButton::clicked, this, [this, name] { dispatch(name); });
            row->addWidget(button);
        }
        row->addStretch();
        rows->addLayout(row);
    }
    bar->setGeometry(10, 8, 502, 86);
    bar->show();
    auto* trough = new QFrame(this);
    trough->setObjectName("pb_trough");
    trough->setFrameShape(QFrame::StyledPanel);
    // The trough and the bar share one rectangle, 437 by 14 at 14,364, so the bar grows across the
    // trough.
    trough->setGeometry(14, 364, kFullBarWidth, 14);
    trough->show();
    plainBar_ = new QWidget(this);
    plainBar_->setObjectName("pb");
    plainBar_->setAutoFillBackground(true);
    QPalette palette = plainBar_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    plainBar_->setPalette(palette);
    // This starts with zero width: right equals left at 14, and ShowProgress moves right to left
    // plus the drawn width.
    progressRect_ = SkinRect{14, 364, 14, 378};
    drawnRect_ = progressRect_;
    plainBar_->setGeometry(14, 364, 0, 14);
    plainBar_->show();
    // With plainFace_ set, there is no "pb" slot, so the status line keeps kStatusRect.
    placeControls();
    // Told once the window is up, so that the box has a window to sit on.
    QTimer::singleShot(0, this, [this, reason] {
        showError(reason + QStringLiteral("\nThe window is shown without its skin."));
    });
}

void Tfm_main::skinResized() {
    if (pb_ != nullptr) {
        progressRect_ = pb_->placedRect();
        const SkinRect design = pb_->designRect();
        // The bar's full width follows how much wider the skin placed it than its design, and it
        // is kept from going negative. A design 437 wide placed at 537 gives 537.
        fullBarWidth_ = std::max(kFullBarWidth + (progressRect_.right - progressRect_.left) -
                                     (design.right - design.left),
                                 0);
        drawnRect_ = progressRect_;
    }
    placeControls();
    if (started_) {
        // The bar is redrawn at its last value for the new width, but only once start-up has run.
        ShowProgress(lastProgress_);
    }
}

void Tfm_main::restorePlace() {
    const SettingsStore& settings = session_->settings();
    const QRect saved(
        settings.readInRange(keys::kWindowLeft), settings.readInRange(keys::kWindowTop),
        settings.readInRange(keys::kWindowWidth), settings.readInRange(keys::kWindowHeight));
    // A width or height of zero or less means that no place was stored.
    if (saved.width() <= 0 || saved.height() <= 0) {
        return;
    }
    // Only onto a screen there is now: a place on a screen since unplugged
    // would leave the window where no one sees it.
    const QScreen* screen = QGuiApplication::screenAt(saved.center());
    if (screen == nullptr) {
        return;
    }
    // The window's own rectangle goes inside whatever frame the platform adds.
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // The screen's free area is shrunk by the frame's margins on each side, so that the framed
    // window fits on the screen.
    const QRect room = screen->availableGeometry().marginsRemoved(
        QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                 frame.right() - inner.right(), frame.bottom() - inner.bottom()));
    // The size is bounded by the room first and expanded to the minimum size last, so the minimum
    // wins on a screen that is too small.
    const QSize size = saved.size().boundedTo(room.size()).expandedTo(minimumSize());
    QRect place(saved.topLeft(), size);
    // std::max keeps clamp's upper bound no lower than its lower bound when the window is wider
    // than the room. For a room from 0 to 1919, a width of 600 limits left to 1320.
    place.moveLeft(std::clamp(place.left(), room.left(),
                              std::max(room.left(), room.right() + 1 - size.width())));
    place.moveTop(std::clamp(place.top(), room.top(),
                             std::max(room.top(), room.bottom() + 1 - size.height())));
    setGeometry(place);
    // A window whose minimum and maximum sizes are equal, like the plain face, is not maximized.
    if (settings.read(keys::kWindowMaximized) && maximumSize() != minimumSize()) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

namespace {

// Pairs an optional column's show action, reached through a member pointer on the view, with the
// settings key that stores whether the column is shown.
struct OptionalColumn {
    QAction* (JobListView::*action)() const;
    const BoolKey* key;
};

constexpr OptionalColumn kOptionalColumns[] = {
    {&JobListView::showOutputAction, &keys::kOutputColumn},
    {&JobListView::showLoudnessAction, &keys::kLoudnessColumn},
};

}  // namespace

void Tfm_main::restoreColumns() {
    for (const OptionalColumn& column : kOptionalColumns) {
        (lv->*column.action)()->setChecked(session_->settings().read(*column.key));
    }
}

void Tfm_main::keepColumnsChosen() {
    for (const OptionalColumn& column : kOptionalColumns) {
        // Only the user's choice is stored, not the one restored at start-up.
        connect((lv->*column.action)(), &QAction::triggered, this, [this, column](bool shown) {
            // A failed write is shown, and the column stays as the user set it.
            try {
                session_->settings().write(*column.key, shown);
            } catch (const std::exception& e) {
                showError(QString::fromUtf8(e.what()));
            }
        });
    }
}

// Before start-up, the batch is left empty so the constructor's size and place are not stored.
// When the window is maximized or minimized, its normal geometry is stored instead, and the
// maximized state is kept as a separate key.
SettingsBatch Tfm_main::placeToStore() const {
    SettingsBatch batch;
    if (!started_) {
        return batch;
    }
    const QRect place = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (!place.isValid()) {
        return batch;
    }
    batch.write(keys::kWindowLeft, place.left());
    batch.write(keys::kWindowTop, place.top());
    batch.write(keys::kWindowWidth, place.width());
    batch.write(keys::kWindowHeight, place.height());
    batch.write(keys::kWindowMaximized, isMaximized());
    return batch;
}

bool Tfm_main::converting() const {
    return session_->converter().converting();
}

QString Tfm_main::outputFolder() const {
    return QString::fromStdString(session_->converter().outputFolder());
}

QString Tfm_main::helpFile() const {
    // With no data folder, the path is relative: "help/varnel.html".
    const std::filesystem::path data = dataFolder();
    return QString::fromStdString((data / "help" / "varnel.html").string());
}

void Tfm_main::ShowProgress(int value) {
    // A value is forced to 0 whenever no conversion runs, and is capped at 10000 below.
    if (!converting() || value < 0) {
        value = 0;
    }
    value = std::min(value, 10000);
    // Rounded to the nearest pixel, halves away from zero: 5000 is 219 pixels.
    const std::int64_t scaled = std::int64_t(value) * fullBarWidth_;
    // At the full 10000 on a 437-pixel bar, (8740000 + 10000) / 20000 gives 437.
    const int width = static_cast<int>((scaled * 2 + 10000) / 20000);
    drawnRect_ = progressRect_;
    drawnRect_.right = progressRect_.left + width;
    if (pb_ != nullptr) {
        pb_->SetRect(drawnRect_);
        pb_->Redraw();
    } else if (plainBar_ != nullptr) {
        plainBar_->setGeometry(drawnRect_.left, drawnRect_.top, width,
                               drawnRect_.bottom - drawnRect_.top);
    }
    // The clamped value is kept so that skinResized and updateProgressText can use it again.
    lastProgress_ = value;
    updateProgressText();
}

int Tfm_main::progressWidth() const {
    return drawnRect_.right - drawnRect_.left;
}

void Tfm_main::batchRowChanged(int row, const QString& status) {
    // The list of running rows is rebuilt from the whole job list on each status change, but only
    // while a whole batch is converting.
    if (batchProgress_.wholeBatch() && converting()) {
        // The status line names every row running now, "rows 2 and 5 of 12".
        const JobList& jobs = session_->jobs();
        std::vector<int> running;
        for (int i = 0; i < jobs.count(); ++i) {
            if (jobs.row(i).status == kStatusConverting || jobs.row(i).status == kStatusMeasuring) {
                running.push_back(i);
            }
        }
        batchProgress_.setRunningRows(std::move(running));
    }
    if ((status == QLatin1String(kStatusConverting) || status == QLatin1String(kStatusMeasuring)) &&
        converting()) {
        // With rows at once the bar holds the whole batch's progress; a row
        // that starts does not take it back.
        batchProgress_.update(row, batchProgress_.wholeBatch() ? lastProgress_ : 0,
                              BatchProgress::Clock::now());
        updateProgressText();
    }
}

QString Tfm_main::addingText(int file, int total) {
    QLocale locale;
    // Group separators are forced on, so an English locale shows "Adding 1,234 of 5,000".
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return QStringLiteral("Adding %1 of %2").arg(locale.toString(file), locale.toString(total));
}

bool Tfm_main::showAddProgress(int done, int total) {
    if (cancelAdd_) {
        return false;
    }
    // A single file gets no text, and neither does an add while a run holds the status line. done
    // + 1 makes the count start at 1.
    if (total > 1 && !converting()) {
        QString text = addingText(done + 1, total);
        if (convertAfterAdd_) {
            text += QStringLiteral(": converting starts when all are listed");
        }
        lb_progress->setText(text);
    }
    return true;
}

void Tfm_main::updateProgressText() {
    // With no run, the batch progress is stopped, and the label and step text are cleared.
    if (!converting()) {
        batchProgress_.stop();
        lb_progress->clear();
        stepText_.clear();
        return;
    }
    // After its rows a run tells what it still does ("Writing album gain 3 of 12").
    if (!stepText_.isEmpty()) {
        lb_progress->setText(stepText_);
        return;
    }
    // The current row's progress is refreshed with the last value before the summary is read.
    batchProgress_.update(batchProgress_.row(), lastProgress_, BatchProgress::Clock::now());
    lb_progress->setText(QString::fromStdString(batchProgress_.summary()));
}

void Tfm_main::closeEvent(QCloseEvent* event) {
    // Cleared first, so that an add still under way does not start a conversion after the close.
    convertAfterAdd_ = false;
    // Stops a running batch at its next check; the session stays until the
    // batch has returned, since it is this window's.
    try {
        session_->shutDown(placeToStore());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    // The timer is stopped before the final flush, so no timed flush follows it.
    keepTimer_->stop();
    try {
        keeper_->flush(JobListKeeper::Clock::now());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    // A window that was never opened, or was already deleted, gives null here and is passed over.
    for (QWidget* window : {static_cast<QWidget*>(fm_about_.data()), fm_set_.data()}) {
        if (window != nullptr) {
            window->close();
        }
    }
    event->accept();
}

void Tfm_main::bringToFront() {
    if (isMinimized()) {
        // A minimized window is restored first; activation is then asked both of the widget and of
        // its native window.
        showNormal();
    }
    show();
    raise();
    activateWindow();
    if (QWindow* handle = windowHandle()) {
        handle->requestActivate();
    }
}

void Tfm_main::inform(const std::string& text) {
    // While collected_ is set, messages are gathered into it rather than shown one box at a time.
    if (collected_ != nullptr) {
        collected_->append(QString::fromStdString(text));
        return;
    }
    dialogs_.information(this, QString::fromStdString(text));
}

void Tfm_main::warn(const std::string& text) {
    pendingWarnings_.append(QString::fromStdString(text));
    // During a conversion, warnings wait in the queue until showPendingWarnings runs.
    if (!converting()) {
        showPendingWarnings();
    }
}

void Tfm_main::showPendingWarnings() {
    if (pendingWarnings_.isEmpty()) {
        return;
    }
    // Every waiting warning goes into one box, one line each, and the queue is emptied before the
    // box is shown.
    const QString text = pendingWarnings_.join(QLatin1Char('\n'));
    pendingWarnings_.clear();
    dialogs_.information(this, text);
}

void Tfm_main::showError(const QString& text) {
    dialogs_.error(this, text);
}

void Tfm_main::launch(const QString& target) {
    // An unset openExternal and one that fails to start are reported the same way.
    if (!openExternal || !openExternal(target)) {
        showError(QStringLiteral("Cannot open %1: xdg-open could not be started").arg(target));
    }
}

}  // namespace varnel::gui
