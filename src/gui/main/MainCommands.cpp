// The command table of the main window and the commands themselves.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <filesystem>
#include <utility>

#include "base/Error.h"
#include "base/Paths.h"
#include "convert/BatchConverter.h"
#include "dialogs/Tfm_about.h"
#include "dialogs/Tfm_dir.h"
#include "dialogs/UserDialogs.h"
#include "joblist/JobTexts.h"
#include "main/AppInfo.h"
#include "main/JobListModel.h"
#include "main/JobListView.h"
#include "main/OpenFilters.h"
#include "main/Tfm_main.h"
#include "settings/SettingsKeys.h"
#include "settings/Tfm_set.h"
#include "tags/Tfm_id3.h"

#include <QDir>
#include <QFileInfo>

namespace varnel::gui {
namespace {

// Shown whenever a guarded command is refused during a batch, and when a typed output folder
// arrives while one runs.
const QString kStopFirst = QStringLiteral("Please stop converting first!");

// Later code finds each item again by this object name through findChild: buildKeys, setHomePage
// and enableMenuItems all look items up by name.
QAction* addItem(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// The keyboard. Each key is one action of the window; the menu items only
// show it, as two live actions with one key would make Qt run neither.
struct KeyCommand {
    // Object name of the window-level action that buildKeys makes for this entry.
    const char* action;
    const char* command;  // a name of the command table; empty: the window's own
    // Every entry needs at least one key, because showKeysInTooltips calls first() on this list
    // for each entry that names a command.
    QList<QKeySequence> keys;
    // Object names of menu items that only display these keys. An item may be in any of the three
    // menus.
    std::vector<const char*> menuItems;
};

// A function-local static built on the first call, so buildKeys and showKeysInTooltips read the
// same table.
const std::vector<KeyCommand>& keyCommands() {
    static const std::vector<KeyCommand> table = {
        {"keyAddFile", "b_Add", {QKeySequence(Qt::CTRL | Qt::Key_O)}, {"AddFile1", "AddFile2"}},
        {"keyAddFolder",
         "b_AddFolder",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
         {"AddFolder1", "AddFolder2"}},
        {"keyRemove", "b_Remove", {QKeySequence(Qt::Key_Delete)}, {"Remove1", "Remove2"}},
        {"keySelectAll", "", {QKeySequence(QKeySequence::SelectAll)}, {}},
        {"keyConvert",
         "b_Convert",
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
         {"Convert1"}},
        {"keyStop", "b_Stop", {QKeySequence(Qt::Key_Escape)}, {"Stop1"}},
        {"keyTags", "b_id3", {QKeySequence(Qt::CTRL | Qt::Key_T)}, {"ID31"}},
        {"keySettings",
         "Settings",
         {QKeySequence(Qt::CTRL | Qt::Key_Comma), QKeySequence(Qt::ALT | Qt::Key_S)},
         {}},
        {"keyHelp", "Helpp", {QKeySequence(Qt::Key_F1)}, {"Help3"}},
        {"keyQuit", "", {QKeySequence(Qt::CTRL | Qt::Key_Q)}, {"Quit2"}},
        {"keyFileMenu", "file", {QKeySequence(Qt::ALT | Qt::Key_F)}, {}},
        {"keyActionMenu", "Action", {QKeySequence(Qt::ALT | Qt::Key_A)}, {}},
        {"keyHelpMenu", "Help", {QKeySequence(Qt::ALT | Qt::Key_H)}, {}},
    };
    return table;
}

}  // namespace

void Tfm_main::buildMenus() {
    // Wraps a member pointer so the command runs only when refuseWhileConverting finds no batch.
    // When a batch is running, that call has already shown the stop-first message.
    const auto guarded = [this](void (Tfm_main::*command)()) {
        return [this, command] {
            if (!refuseWhileConverting()) {
                (this->*command)();
            }
        };
    };
    const auto plain = [this](void (Tfm_main::*command)()) {
        return [this, command] { (this->*command)(); };
    };

    p_action = new QMenu(this);
    p_action->setObjectName("p_action");
    connect(addItem(p_action, "AddFile1", "Add File"), &QAction::triggered, this,
            guarded(&Tfm_main::AddFiles));
    connect(addItem(p_action, "AddFolder1", "Add Folder"), &QAction::triggered, this,
            guarded(&Tfm_main::AddFolder));
    p_action->addSeparator();
    connect(addItem(p_action, "ID31", "ID3 Edit"), &QAction::triggered, this,
            guarded(&Tfm_main::ShowTagEditor));
    p_action->addSeparator();
    connect(addItem(p_action, "Remove1", "Remove"), &QAction::triggered, this,
            guarded(&Tfm_main::RemoveSelected));
    connect(addItem(p_action, "Clear1", "Clear"), &QAction::triggered, this,
            guarded(&Tfm_main::ClearList));
    p_action->addSeparator();
    // Convert and Stop are not guarded: ConvertAll handles a running batch and an add in progress
    // itself, and Stop has to work precisely while a batch runs.
    connect(addItem(p_action, "Convert1", "Convert"), &QAction::triggered, this,
            plain(&Tfm_main::ConvertAll));
    connect(addItem(p_action, "Stop1", "Stop"), &QAction::triggered, this,
            plain(&Tfm_main::StopConverting));

    p_file = new QMenu(this);
    p_file->setObjectName("p_file");
    // An item that would do nothing now is shown disabled, set as its menu opens.
    for (QMenu* menu : {p_action, p_file}) {
        // enableMenuItems looks items up by name and skips any name a menu lacks, such as Clear1
        // in the File menu, so one list serves both menus.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { enableMenuItems(menu); });
    }
    connect(addItem(p_file, "AddFile2", "Add File"), &QAction::triggered, this,
            guarded(&Tfm_main::AddFiles));
    connect(addItem(p_file, "AddFolder2", "Add Folder"), &QAction::triggered, this,
            guarded(&Tfm_main::AddFolder));
    p_file->addSeparator();
    // These two refuse silently during a batch: the commands themselves do nothing then.
    connect(addItem(p_file, "Remove2", "Remove"), &QAction::triggered, this,
            plain(&Tfm_main::RemoveSelected));
    connect(addItem(p_file, "Clear2", "Clear"), &QAction::triggered, this,
            plain(&Tfm_main::ClearList));
    p_file->addSeparator();
    // Quit closes the window directly, without dispatch or a guard.
    connect(addItem(p_file, "Quit2", "Quit"), &QAction::triggered, this, &QWidget::close);

    p_help = new QMenu(this);
    p_help->setObjectName("p_help");
    connect(addItem(p_help, "Help3", "Content"), &QAction::triggered, this,
            plain(&Tfm_main::OpenHelp));
    p_help->addSeparator();
    connect(addItem(p_help, "HomePage1", "HomePage"), &QAction::triggered, this,
            plain(&Tfm_main::OpenHomePage));
    // The separator is named so that setHomePage can hide it together with the home-page item.
    p_help->addSeparator()->setObjectName("HomePageSeparator");
    connect(addItem(p_help, "About2", "About"), &QAction::triggered, this,
            plain(&Tfm_main::ShowAbout));
    // Runs last, because setHomePage looks up HomePage1 and its separator in p_help, which must
    // exist by then.
    setHomePage(homePageUrl());
}

// Must run after buildMenus, since each entry's item names are searched for in p_action, p_file
// and p_help.
void Tfm_main::buildKeys() {
    for (const KeyCommand& key : keyCommands()) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(key.action));
        action->setShortcuts(key.keys);
        // WindowShortcut makes the keys work anywhere in this window, including while the list has
        // focus.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        const QString command = QString::fromLatin1(key.command);
        const QString name = action->objectName();
        // Entries that name a command go through dispatch, so keys meet the same batch guard as
        // skin clicks. Entries without one are told apart by their action name.
        connect(action, &QAction::triggered, this, [this, command, name] {
            if (!command.isEmpty()) {
                dispatch(command);
            } else if (name == QLatin1String("keySelectAll")) {
                lv->selectAll();
            } else if (name == QLatin1String("keyQuit")) {
                close();
            }
        });
        for (const char* item : key.menuItems) {
            for (QMenu* menu : {p_action, p_file, p_help}) {
                // Each item name is looked up in all three menus, so one entry covers copies of
                // the same command in several menus.
                if (auto* shown = menu->findChild<QAction*>(QLatin1String(item))) {
                    // Shown, never matched: a popup menu's items take no keys.
                    shown->setShortcuts(key.keys);
                    shown->setShortcutContext(Qt::WidgetShortcut);
                    // Shows the key next to the item even where context menus hide shortcuts by
                    // default.
                    shown->setShortcutVisibleInContextMenu(true);
                }
            }
        }
    }
}

// Adds the first key of each entry that names a command to the tooltip of every button whose
// object name is that command. For example, a b_Add button with the tip Add becomes "Add
// (Ctrl+O)".
void Tfm_main::showKeysInTooltips() {
    for (const KeyCommand& key : keyCommands()) {
        const QString command = QString::fromLatin1(key.command);
        if (command.isEmpty()) {
            continue;
        }
        const QString keys = key.keys.first().toString(QKeySequence::NativeText);
        for (QAbstractButton* button : findChildren<QAbstractButton*>(command)) {
            QString tip = button->toolTip();
            // A button without a tooltip falls back on its accessible name. A button with neither
            // is left alone.
            if (tip.isEmpty()) {
                tip = button->accessibleName();
            }
            // A tip that already ends in ')' is skipped, so a second call doesn't add the keys
            // twice.
            if (!tip.isEmpty() && !tip.endsWith(')')) {
                button->setToolTip(QStringLiteral("%1 (%2)").arg(tip, keys));
            }
        }
    }
}

// An empty address hides both the home-page item and its separator. The address itself is kept for
// OpenHomePage.
void Tfm_main::setHomePage(const QString& address) {
    homePage_ = address;
    for (const char* name : {"HomePage1", "HomePageSeparator"}) {
        if (auto* action = p_help->findChild<QAction*>(QLatin1String(name))) {
            action->setVisible(!address.isEmpty());
        }
    }
}

// A skin click is routed by the clicked object's name through the same table as the keys. A null
// source does nothing.
void Tfm_main::Skin1Click(SkinObject* source) {
    if (source != nullptr) {
        dispatch(source->GetName());
    }
}

// Runs the first table entry whose name matches; guarded entries ask refuseWhileConverting first.
// A name not in the table does nothing.
void Tfm_main::dispatch(const QString& name) {
    struct Command {
        const char* name;
        bool guarded;
        std::function<void()> run;
    };
    // The popup numbers are offsets from the window frame's top-left corner, so the Help menu
    // opens 232 px right of it and 66 px down.
    const Command table[] = {
        {"b_Add", true, [this] { AddFiles(); }},
        {"b_AddFolder", true, [this] { AddFolder(); }},
        {"b_Remove", true, [this] { RemoveSelected(); }},
        {"b_Clear", true, [this] { ClearList(); }},
        {"b_Convert", false, [this] { ConvertAll(); }},
        {"b_Stop", false, [this] { StopConverting(); }},
        {"file", false, [this] { popup(p_file, 12, 66); }},
        {"Action", false, [this] { popup(p_action, 52, 66); }},
        {"Settings", false, [this] { ShowSettings(); }},
        {"Help", false, [this] { popup(p_help, 232, 66); }},
        {"b_dir", true, [this] { ChooseOutputFolder(); }},
        {"b_Open", false, [this] { OpenOutputFolder(); }},
        {"b_id3", true, [this] { ShowTagEditor(); }},
        {"Helpp", false, [this] { OpenHelp(); }},
    };
    for (const Command& command : table) {
        if (name == QLatin1String(command.name)) {
            // Short-circuits, so unguarded commands never reach refuseWhileConverting and show no
            // message during a batch.
            if (!command.guarded || !refuseWhileConverting()) {
                command.run();
            }
            return;
        }
    }
}

// Runs each time a menu is about to show, so the states match the list, selection and batch at
// that moment.
void Tfm_main::enableMenuItems(QMenu* menu) {
    const bool rows = session_->jobs().count() > 0;
    const bool selected = lv != nullptr && !lv->selectedRowNumbers().isEmpty();
    // Stop is also offered while files are being added or a conversion waits for an add, because
    // StopConverting cancels both.
    const bool stoppable = session_->converter().converting() || convertAfterAdd_ || adding_ > 0;
    const std::pair<const char*, bool> states[] = {{"Remove1", selected}, {"Remove2", selected},
                                                   {"Clear1", rows},      {"Clear2", rows},
                                                   {"Convert1", rows},    {"Stop1", stoppable}};
    for (const auto& [name, enabled] : states) {
        if (auto* action = menu->findChild<QAction*>(QLatin1String(name))) {
            action->setEnabled(enabled);
        }
    }
}

// x and y are added to the frame's top-left corner.
void Tfm_main::popup(QMenu* menu, int x, int y) {
    menu->popup(frameGeometry().topLeft() + QPoint(x, y));
}

// Returns true and tells the user when a batch is running, and callers then skip their command.
// Otherwise it returns false without a message.
bool Tfm_main::refuseWhileConverting() {
    if (!batchRunning()) {
        return false;
    }
    dialogs_.information(this, kStopFirst);
    return true;
}

// Gives each add its own list of unsupported files and counts nesting in adding_. An add that
// starts inside another reports only its own files, and only the outermost end does the final
// work.
void Tfm_main::runAdd(const std::function<void()>& add) {
    QStringList unsupported;
    // collected_ points at the innermost add's list. The outer pointer is saved here and put back
    // after the add, whether or not the add throws.
    QStringList* outer = collected_;
    collected_ = &unsupported;
    // Only the outermost add clears a pending cancel, so a Stop during a nested add still holds
    // when control returns to the outer one.
    if (adding_ == 0) {
        cancelAdd_ = false;
    }
    ++adding_;
    // A std::exception from the add is shown and doesn't skip the bookkeeping below, so adding_
    // comes back to its value from before this call.
    try {
        add();
    } catch (const std::exception& e) {
        collected_ = outer;
        showError(QString::fromUtf8(e.what()));
    }
    collected_ = outer;
    --adding_;
    if (adding_ == 0) {
        cancelAdd_ = false;
        // While a batch runs or a conversion waits, the progress label shows their text, so it's
        // left as it is.
        if (!converting() && !convertAfterAdd_) {
            lb_progress->clear();
        }
        // Keeping resumes here, because keepList writes nothing while adding_ is above zero.
        scheduleKeeping();
    }
    // A single message is shown as it is. Several are counted and joined, so three give "3 files
    // are not supported:" followed by three lines.
    if (unsupported.size() == 1) {
        dialogs_.information(this, unsupported.first());
    } else if (unsupported.size() > 1) {
        dialogs_.information(this, QStringLiteral("%1 files are not supported:\n%2")
                                       .arg(unsupported.size())
                                       .arg(unsupported.join('\n')));
    }
    // Once the box is closed: a batch started inside its loop could not be stopped.
    if (adding_ == 0 && std::exchange(convertAfterAdd_, false)) {
        QTimer::singleShot(0, this, [this] { ConvertAll(); });
    }
}

// The folder of the last add is read from the settings only while lastAddFolder_ is empty, so a
// read error is shown once and the home folder is used instead.
void Tfm_main::AddFiles() {
    if (lastAddFolder_.isEmpty()) {
        try {
            lastAddFolder_ =
                QString::fromStdString(session_->settings().read(keys::kAddFilesFolder));
        } catch (const std::exception& e) {
            showError(QString::fromUtf8(e.what()));
        }
    }
    // A folder that has gone since opens as the nearest one still there: a
    // dialog given a missing folder would type its name in as a file name.
    QString folder = lastAddFolder_.isEmpty() ? QDir::homePath() : lastAddFolder_;
    // Walks up until a folder exists or absolutePath stops changing at the root. For example,
    // /music/old/gone becomes /music/old if that folder exists.
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder) {
        folder = QFileInfo(folder).absolutePath();
    }
    if (!QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    const QStringList files =
        dialogs_.openFiles(this, QStringLiteral("Add File"), openDialogFilters(), folder);
    if (files.isEmpty()) {
        return;
    }
    // The first chosen file's folder is saved before the add. If the write fails, only an error is
    // shown and the files are still added.
    lastAddFolder_ = QFileInfo(files.first()).absolutePath();
    try {
        session_->settings().write(keys::kAddFilesFolder, lastAddFolder_.toStdString());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    // Captures files by reference, which holds because runAdd calls the function before it
    // returns.
    runAdd([&] {
        std::vector<std::string> paths;
        for (const QString& file : files) {
            paths.push_back(file.toStdString());
        }
        session_->jobs().addFiles(paths);
    });
}

// Returns at once when no folder chooser has been set.
void Tfm_main::AddFolder() {
    if (fm_dir_ == nullptr) {
        return;
    }
    const bool stored = session_->settings().read(keys::kAddSubFolders);
    fm_dir_->setIncludeSubFolders(stored);
    // An empty folder ends the command without adding anything.
    const QString folder = fm_dir_->choose(Tfm_dir::Mode::AddFolder, "Add File Directory");
    if (folder.isEmpty()) {
        return;
    }
    // Read back after the dialog, because the sub-folder choice may have been changed inside it.
    const bool subFolders = fm_dir_->includeSubFolders();
    // A changed choice is kept for the next Add Folder; a file that refuses it
    // does not stop this one.
    if (subFolders != stored) {
        try {
            session_->settings().write(keys::kAddSubFolders, subFolders);
        } catch (const Error& e) {
            dialogs_.error(this, QString::fromStdString(e.what()));
        }
    }
    runAdd([&] { session_->jobs().addFolder(folder.toStdString(), subFolders); });
}

// Adds paths in the given order: folders one at a time, supported files in a row gathered into one
// add, and unsupported files reported by name.
void Tfm_main::addPaths(const QStringList& paths) {
    if (paths.isEmpty() || refuseWhileConverting()) {
        return;
    }
    runAdd([&] {
        // Files in a row go in as one add, so that its progress counts them all.
        std::vector<std::string> files;
        // Sends the files gathered so far and leaves the vector empty. It is called before each
        // folder so that files and folders are added in their original order.
        const auto addFiles = [&] { session_->jobs().addFiles(std::exchange(files, {})); };
        // Example: a.mp3, b.mp3, Album/, c.txt, d.mp3 gives addFiles(a, b), then addFolder(Album),
        // then a message for c.txt if the open dialog doesn't offer it, then addFiles(d).
        for (const QString& path : paths) {
            // Checked before each path. A Stop during the add ends the loop, and files gathered
            // but not yet sent are not added.
            if (cancelAdd_) {
                return;
            }
            if (QFileInfo(path).isDir()) {
                addFiles();
                if (!cancelAdd_) {
                    session_->jobs().addFolder(path.toStdString());
                }
            } else if (!offeredByOpenDialog(path)) {
                // What Add files would not offer is named, not listed as a
                // row that cannot be converted.
                inform(QFileInfo(path).fileName().toStdString() + " this File is not supported.");
            } else {
                files.push_back(path.toStdString());
            }
        }
        if (!cancelAdd_) {
            addFiles();
        }
    });
}

void Tfm_main::handOver(const QStringList& paths) {
    bringToFront();
    handedOver_ << paths;
    addHandedOver();
}

void Tfm_main::addHandedOver() {
    // The files another copy was started with are never lost: they wait for a
    // modal dialog to close, a batch to end or an add under way (which lets
    // the event loop run between files) to finish, then are added. One check
    // at a time, and the window is not raised again while they wait.
    if (QApplication::activeModalWidget() != nullptr || batchRunning() || adding_ > 0) {
        // A retry timer that is already running isn't restarted, so several hand-overs share one
        // pending check.
        if (!handOverRetry_->isActive()) {
            handOverRetry_->start();
        }
        return;
    }
    // The queue is taken and emptied before the add, so paths handed over during the add wait for
    // the next round and aren't added twice.
    const QStringList pending = std::exchange(handedOver_, {});
    addPaths(pending);
}

// Does nothing during a batch, so row numbers stay valid until it ends.
void Tfm_main::RemoveSelected() {
    if (batchRunning()) {
        return;
    }
    const QList<int> rows = lv->selectedRowNumbers();
    // The selection is read once, before any row goes. The job list then asks the predicate about
    // each row number.
    session_->jobs().removeSelected([&rows](int row) { return rows.contains(row); });
}

// An empty list or a running batch returns without asking. Otherwise the list is cleared only
// after the user confirms.
void Tfm_main::ClearList() {
    if (batchRunning() || session_->jobs().count() == 0) {
        return;
    }
    if (dialogs_.confirm(this, QStringLiteral("Are you sure to remove all the files from "
                                              "filelist?\nNot delete from your computer."))) {
        session_->jobs().clear();
    }
}

// With no batch running and rows listed, this starts one: it syncs the output box, lets the user
// choose rows, reads the job count and the keep-going setting, starts progress and emits
// convertingChanged(true). The call into converter.ConvertAll returns when the batch is over. Any
// other call goes to the converter with starting false and only shows its own error.
void Tfm_main::ConvertAll() {
    BatchConverter& converter = session_->converter();
    if (adding_ > 0 && !converter.running()) {
        // A batch over the rows listed so far would leave the rest for a
        // second Convert, which would convert these again.
        convertAfterAdd_ = true;
        lb_progress->setText(QStringLiteral("Adding files: converting starts when all are listed"));
        return;
    }
    // The converter asks for the format index through this function, so it gets the combo box's
    // choice at the time it asks.
    converter.setFormatSource([this] { return scmb->currentIndex(); });
    const bool starting = !converter.running() && session_->jobs().count() > 0;
    bool keepGoing = false;
    if (starting) {
        // A folder typed but not yet taken (no Enter, the focus still in the
        // box) is not the one the batch writes into: the box shows that one.
        if (ed_dir->text() != outputFolder()) {
            ed_dir->setText(outputFolder());
        }
        // A false result from the row choice ends the command before anything has started.
        if (!chooseRowsToConvert()) {
            return;
        }
        // The stored count is taken at each start, so a change in the settings
        // applies from the next batch on.
        const int jobs = session_->storedJobs();
        converter.setJobs(jobs);
        try {
            // A failed settings read ends the command before convertingChanged(true), so there's
            // nothing to undo.
            keepGoing = session_->settings().read(keys::kKeepGoing);
        } catch (const std::exception& e) {
            showError(QString::fromUtf8(e.what()));
            return;
        }
        converter.setKeepGoing(keepGoing);
        batchProgress_.start(session_->jobs(), converter.rowsToConvert(),
                             BatchProgress::Clock::now());
        batchProgress_.setWholeBatch(jobs > 1);
        emit convertingChanged(true);
    }
    QString error;
    try {
        converter.ConvertAll();
    } catch (const ConversionError& e) {
        // A row the error names that still shows Converting is marked Failed, so it doesn't stay
        // shown as under way.
        JobList& jobs = session_->jobs();
        if (e.row() >= 0 && e.row() < jobs.count() &&
            jobs.row(e.row()).status == kStatusConverting) {
            jobs.setStatus(e.row(), "Failed");
        }
        // A row out of range, such as -1, gets an empty path in the message.
        const bool listed = e.row() >= 0 && e.row() < jobs.count();
        error = QString::fromStdString(
            RowFailure{e.row(), listed ? jobs.row(e.row()).path : std::string(), e.what()}.text());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // A call that didn't start the batch leaves progress and signals to the call that did.
    if (!starting) {
        if (!error.isEmpty()) {
            showError(error);
        }
        return;
    }
    // Reached once the whole batch has returned: progress stops and convertingChanged(false) goes
    // out before the run is reported and the held warnings are shown.
    batchProgress_.stop();
    updateProgressText();
    emit convertingChanged(false);
    reportRunEnd(keepGoing, error);
    showPendingWarnings();
}

bool Tfm_main::batchRunning() const {
    // After a Stop the rows under way still end and report by their row
    // numbers: the list keeps its rows until the batch has returned.
    return session_->converter().running();
}

// Covers a running add, a conversion waiting for that add, and the batch. The first two are acted
// on only when they apply, and the converter is told to stop every time.
void Tfm_main::StopConverting() {
    if (adding_ > 0) {
        cancelAdd_ = true;
        // Also while the list waits for a file that is slow to measure.
        session_->jobs().cancelAdd();
    }
    if (std::exchange(convertAfterAdd_, false)) {
        lb_progress->clear();
    }
    session_->converter().StopConverting();
}

// Connects the chooser's output-folder callback to outputFolderChosen. A null chooser is stored as
// it is, and AddFolder and ChooseOutputFolder then do nothing.
void Tfm_main::setFolderChooser(Tfm_dir* fm_dir) {
    fm_dir_ = fm_dir;
    if (fm_dir_ != nullptr) {
        fm_dir_->onOutputFolder = [this](const QString& folder) { outputFolderChosen(folder); };
    }
}

// A failed settings write only shows an error: the box, the converter and the Output column still
// take the new folder.
void Tfm_main::outputFolderChosen(const QString& folder) {
    try {
        session_->settings().write(keys::kMainPath, folder.toStdString());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    ed_dir->setText(folder);
    session_->converter().setOutputFolder(folder.toStdString());
    model_->refreshOutputs();
    showSelectedOutput();
}

// Only an absolute path that exists or can be created, is a folder and can be written to becomes
// the output folder. Any other text is replaced by the current folder.
void Tfm_main::takeTypedFolder() {
    const QString current = outputFolder();
    const QString typed = ed_dir->text().trimmed();
    // Unchanged text needs nothing, for example after setText has put the current folder back.
    if (takingTypedFolder_ || typed == current) {
        return;
    }
    // The box's own text comes back while a box about it is open.
    takingTypedFolder_ = true;
    const auto refuse = [&](const QString& text) {
        ed_dir->setText(current);
        dialogs_.error(this, text);
    };
    std::error_code ec;
    const std::filesystem::path folder(typed.toStdString());
    // Empty text quietly brings back the current folder, with no message.
    if (typed.isEmpty()) {
        ed_dir->setText(current);
    } else if (batchRunning()) {
        ed_dir->setText(current);
        dialogs_.information(this, kStopFirst);
    } else if (!folder.is_absolute()) {
        refuse(QStringLiteral("Cannot use %1 as the output folder: give the whole path of a "
                              "folder, starting with /")
                   .arg(typed));
    } else if (std::filesystem::create_directories(folder, ec); ec) {
        refuse(QStringLiteral("Cannot use %1 as the output folder: %2")
                   .arg(typed, QString::fromStdString(ec.message())));
    } else if (!QFileInfo(typed).isDir()) {
        refuse(QStringLiteral("Cannot use %1 as the output folder: it is not a folder").arg(typed));
    } else if (!QFileInfo(typed).isWritable()) {
        refuse(QStringLiteral("Cannot use %1 as the output folder: no permission to write there")
                   .arg(typed));
    } else {
        // The path is cleaned first, so /music//out/ becomes /music/out.
        outputFolderChosen(QDir::cleanPath(typed));
    }
    takingTypedFolder_ = false;
}

void Tfm_main::ChooseOutputFolder() {
    if (fm_dir_ != nullptr) {
        fm_dir_->choose(Tfm_dir::Mode::OutputFolder, "Output Directory");
    }
}

void Tfm_main::OpenOutputFolder() {
    // The desktop's opener is left to itself once started, so what it could
    // only fail on is told here.
    const QString folder = outputFolder();
    if (!QFileInfo(folder).isDir()) {
        showError(QStringLiteral("Cannot open %1: the folder does not exist yet; the first "
                                 "conversion into it makes it")
                      .arg(folder));
        return;
    }
    launch(folder);
}

// The help file must exist as a regular file before it is passed to the launcher.
void Tfm_main::OpenHelp() {
    const QString file = helpFile();
    if (!QFileInfo(file).isFile()) {
        showError(QStringLiteral("Cannot open the help page %1: the file is missing").arg(file));
        return;
    }
    launch(file);
}

void Tfm_main::OpenHomePage() {
    if (!homePage_.isEmpty()) {
        launch(homePage_);
    }
}

void Tfm_main::ShowAbout() {
    if (fm_about_ != nullptr) {
        fm_about_->showAbout();
    }
}

// Only a Tfm_set dialog gets the command-line, naming and remember-list wiring. Any other widget
// is only shown by ShowSettings.
void Tfm_main::setSettingsDialog(QWidget* fm_set) {
    fm_set_ = fm_set;
    if (auto* dialog = qobject_cast<Tfm_set*>(fm_set_)) {
        // The command line is passed on once here, and again on every change after that.
        session_->setMp3CommandLine(dialog->commandLine().toStdString());
        connect(dialog, &Tfm_set::commandLineChanged, this,
                [this](const QString& text) { session_->setMp3CommandLine(text.toStdString()); });
        // Saved names apply to the next batch; a pattern that cannot be used is told now.
        connect(dialog, &QDialog::accepted, this, [this] {
            // On accept the naming is reloaded, the preview is worked out again and the
            // remember-list setting is applied, so keeping starts or stops at once.
            if (const std::optional<std::string> error = session_->reloadNaming()) {
                dialogs_.error(this, QString::fromStdString(*error));
            }
            namingChanged();
            applyRememberList();
        });
        connect(dialog, &Tfm_set::namePatternEdited, this,
                [this](const QString& pattern) { namingChanged(pattern); });
    }
}

// Works out the naming for the Output column preview: the stored naming, with the pattern being
// typed in its place when one is given. Any error is stored in previewError_ with no preview, and
// outputName then returns that error for every row.
void Tfm_main::namingChanged(const std::optional<QString>& editedPattern) {
    previewNaming_.reset();
    previewError_.clear();
    OutputNaming naming;
    try {
        naming = session_->naming();
    } catch (const Error& e) {
        // A pattern being typed stands in for a stored one that cannot be used.
        if (!editedPattern) {
            previewError_ = QString::fromStdString(e.what());
        }
    }
    if (editedPattern) {
        try {
            // If the stored naming failed, a default-constructed naming is used, with only its
            // pattern replaced.
            naming.pattern = NamePattern(editedPattern->toStdString());
        } catch (const Error& e) {
            previewError_ = QString::fromStdString(e.what());
        }
    }
    if (previewError_.isEmpty()) {
        previewNaming_ = naming;
    }
    model_->refreshOutputs();
    showSelectedOutput();
}

// Returns the planned output file for a row, with the plan's action in parentheses when there is
// one: file f with action a gives "f (a)".
QString Tfm_main::outputName(int row) const {
    BatchConverter& converter = session_->converter();
    // During a run the rows show what they write; a plan is for before it.
    if (!previewNaming_ || converter.running() || row < 0 || row >= session_->jobs().count()) {
        return previewError_;
    }
    const BatchConverter::RowPlan plan =
        converter.planRow(row, scmb->currentIndex(), *previewNaming_);
    QString text = QString::fromStdString(plan.outputFile);
    if (!plan.action.empty()) {
        text += QStringLiteral(" (%1)").arg(QString::fromStdString(plan.action));
    }
    return text;
}

// During a run the progress label belongs to the batch, so it is left alone here.
void Tfm_main::showSelectedOutput() {
    if (session_->converter().running() || lb_progress == nullptr) {
        return;
    }
    const QList<int> rows = lv->selectedRowNumbers();
    lb_progress->setText(
        rows.isEmpty() ? QString() : QStringLiteral("Output: %1").arg(outputName(rows.first())));
}

// Codec numbers run from 1 up to CodecCount, inclusive.
void Tfm_main::fillCodecList() {
    auto* dialog = qobject_cast<Tfm_set*>(fm_set_);
    if (dialog == nullptr) {
        return;
    }
    QStringList names;
    TVideoFile& videoFile = session_->videoFile();
    const int count = videoFile.CodecCount();
    for (int i = 1; i <= count; ++i) {
        names << QString::fromStdString(videoFile.CodecName(i));
    }
    dialog->setRmCodecs(names);
}

void Tfm_main::ShowSettings() {
    if (auto* dialog = qobject_cast<Tfm_set*>(fm_set_)) {
        dialog->showSettings();
    } else if (fm_set_ != nullptr) {
        fm_set_->show();
        fm_set_->raise();
        fm_set_->activateWindow();
    }
}

// With nothing selected, the editor opens on row 0.
void Tfm_main::ShowTagEditor() {
    if (auto* tags = qobject_cast<Tfm_id3*>(fm_id3_)) {
        // On the row the user has chosen in the list.
        const QList<int> selected = lv->selectedRowNumbers();
        tags->showEditor(selected.isEmpty() ? 0 : selected.first());
    } else if (auto* editor = qobject_cast<QDialog*>(fm_id3_)) {
        editor->exec();
    }
}

}  // namespace varnel::gui
