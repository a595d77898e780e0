#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "convert/BatchProgress.h"
#include "convert/ConversionSession.h"
#include "dialogs/Tfm_about.h"
#include "dialogs/Tfm_dir.h"
#include "main/MainControls.h"
#include "skin/WindowLook.h"
#include "skinfile/TSkin.h"

class QLabel;
class QMenu;
class QTimer;
class QAction;

namespace varnel {
class JobListKeeper;
class SettingsStore;
}

namespace varnel::gui {

class JobListModel;
class JobListView;
class UserDialogs;

// The main window: the skinned face, the job list, the format and folder
// boxes, and the command table that the skin's buttons and the three popup
// menus reach. The work itself is the core's (ConversionSession).
class Tfm_main : public QWidget {
    Q_OBJECT
public:
    Tfm_main(std::unique_ptr<SettingsStore> settings, UserDialogs& dialogs,
             QWidget* parent = nullptr);
    ~Tfm_main() override;

    // The windows made after this one, which the commands open.
    void setTagEditor(QWidget* fm_id3) { fm_id3_ = fm_id3; }
    void setFolderChooser(Tfm_dir* fm_dir);
    void setAboutBox(Tfm_about* fm_about) { fm_about_ = fm_about; }
    void setSettingsDialog(QWidget* fm_set);

    // The skin file FormShow loads; the program's data folder by default.
    void setSkinFile(const QString& file) { skinFile_ = file; }
    const QString& skinFile() const { return skinFile_; }
    // Opens a folder, file or address in the desktop's program for it.
    std::function<bool(const QString& target)> openExternal;
    // One line in the desktop's notification area, sent at the end of a run
    // while the window is not the active one; the session bus's service by default.
    std::function<void(const QString& text)> notifyDesktop;
    // The address Help > HomePage opens; the item shows only when there is one.
    // The build's address by default.
    void setHomePage(const QString& address);

    // The start-up sequence, once, when the window is first shown.
    void FormShow();
    bool started() const { return started_; }

    // The command table: the clicked skin object's name chooses the command.
    void Skin1Click(SkinObject* source);
    void dispatch(const QString& name);

    // Draws the progress value (0..10000) into the skin's bar.
    void ShowProgress(int value);
    // The bar's drawn width in pixels.
    int progressWidth() const;

    // Commands.
    void AddFiles();
    void AddFolder();
    void RemoveSelected();
    void ClearList();
    void ConvertAll();
    void StopConverting();
    void ChooseOutputFolder();
    void OpenOutputFolder();
    void OpenHelp();
    void OpenHomePage();
    void ShowAbout();
    void ShowSettings();
    void ShowTagEditor();

    // Files and folders from the command line, another copy or a drop: added
    // as Add files and Add folder would, refused during a batch.
    void addPaths(const QStringList& paths);
    // The status line of an add under way: "Adding 1,234 of 2,000".
    static QString addingText(int file, int total);

    // Brings the window to the front.
    void bringToFront();
    // Another copy of the program was started with these paths: the window
    // comes forward and adds them once no modal dialog (the tag editor, a
    // file dialog) holds the list still.
    void handOver(const QStringList& paths);

    ConversionSession& session() { return *session_; }
    // Keeps the job list for the next start.
    JobListKeeper& listKeeper() { return *keeper_; }
    bool converting() const;
    QString outputFolder() const;
    // The skin could not be used: ordinary buttons stand in for it.
    bool plainFace() const { return plainFace_; }
    QString helpFile() const;

    TSkin* Skin1 = nullptr;
    JobListView* lv = nullptr;
    FormatComboBox* scmb = nullptr;
    FolderEdit* ed_dir = nullptr;
    QLabel* lb_progress = nullptr;
    QMenu* p_action = nullptr;
    QMenu* p_file = nullptr;
    QMenu* p_help = nullptr;

signals:
    // A batch started or ended.
    void convertingChanged(bool converting);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    // The keyboard: one window-wide action per key, shown beside the menu
    // items and in the buttons' tooltips.
    void buildKeys();
    void showKeysInTooltips();
    void buildControls();
    void applySkin();
    void takeLook(const skin::WindowLook& look);
    void buildPlainFace(const QString& reason);
    void placeControls();
    void popup(QMenu* menu, int x, int y);
    // Disables the menu's items that cannot act now (Stop while idle, Convert
    // on an empty list, Remove with nothing selected).
    void enableMenuItems(QMenu* menu);
    // The guard of the list-changing commands: true (and the user is told)
    // while a batch runs.
    bool refuseWhileConverting();
    // A batch is under way, also while its rows end after a Stop.
    bool batchRunning() const;
    // Some rows read "Finish": the user chooses whether they are converted
    // again. False when the user cancelled the Convert.
    bool chooseRowsToConvert();
    // Tells how the run that just returned went: a notification when the
    // window is not active, then the error that ended it, or the box with
    // its summary when the run went past failures.
    void reportRunEnd(bool keepGoing, const QString& error);
    void outputFolderChosen(const QString& folder);
    // The folder typed into the output folder box, on Enter or when the box
    // loses the focus: made if missing and used, or refused and the box shows
    // the folder in use again.
    void takeTypedFolder();
    // The kept job list: made with the list, brought back at start-up,
    // written a second after a change at most and when the window closes.
    void buildListKeeping();
    void restoreList();
    void listChanged();
    void scheduleKeeping();
    void keepList();
    // The stored RememberList: off removes the kept list and keeps no other.
    void applyRememberList();
    // Runs an add, showing one box for all the files it could not take.
    void runAdd(const std::function<void()>& add);
    // Adds the handed-over files once no modal dialog and no batch is in the way.
    void addHandedOver();
    void inform(const std::string& text);
    // A stored setting the run could not use as it is: shown at once when idle,
    // after the batch when one runs, so a box never holds the batch up.
    void warn(const std::string& text);
    void showPendingWarnings();
    void showError(const QString& text);
    void batchRowChanged(int row, const QString& status);
    // The names outputs would get changed: after the settings were saved (no
    // pattern given) or while a pattern is typed in the settings dialog.
    void namingChanged(const std::optional<QString>& editedPattern = std::nullopt);
    // The output name of a row as a run started now would choose it.
    QString outputName(int row) const;
    // Shows the output name of the selected row in the status line while idle.
    void showSelectedOutput();
    void updateProgressText();
    void launch(const QString& target);
    void fillCodecList();
    // The skin moved its objects for a new window size: the widgets and the
    // progress bar follow.
    void skinResized();
    // The place the window had when it last closed, when it is on a screen.
    void restorePlace();
    // The optional columns of the list as the user left them; each choice
    // from the header's menu is stored at once.
    void restoreColumns();
    void keepColumnsChosen();
    SettingsBatch placeToStore() const;

    UserDialogs& dialogs_;
    std::unique_ptr<ConversionSession> session_;
    JobListModel* model_ = nullptr;
    std::unique_ptr<JobListKeeper> keeper_;
    QTimer* keepTimer_ = nullptr;
    bool restoringList_ = false;
    QString keepError_;  // the failure to keep the list told last, told once
    std::optional<OutputNaming> previewNaming_;  // none: the pattern cannot be used
    QString previewError_;
    QString skinFile_;
    QString homePage_;
    bool started_ = false;
    bool plainFace_ = false;

    // Guarded: a window that is gone is not opened.
    QPointer<QWidget> fm_id3_;
    QPointer<Tfm_dir> fm_dir_;
    QPointer<Tfm_about> fm_about_;
    QPointer<QWidget> fm_set_;

    // The skin's progress objects and the bar's rectangle as the skin gave it.
    SkinObject* pb_ = nullptr;
    SkinObject* pbpos_ = nullptr;
    SkinRect progressRect_{};
    SkinRect drawnRect_{};
    // A full bar's width: the skin's 437 pixels, and what the window's
    // growth added to the bar.
    int fullBarWidth_ = 0;
    QWidget* plainBar_ = nullptr;

    // While an add runs: the messages about files it could not take.
    QStringList* collected_ = nullptr;
    QStringList pendingWarnings_;
    BatchProgress batchProgress_;
    int lastProgress_ = 0;
    QString stepText_;  // what the run does after its rows
    QString lastAddFolder_;
    QStringList handedOver_;
    // Looks again whether the handed-over files can be added.
    QTimer* handOverRetry_ = nullptr;
    // Adds under way (one may start inside another's wait), and a Convert
    // asked for meanwhile: it starts once every file is listed.
    int adding_ = 0;
    bool convertAfterAdd_ = false;
    bool takingTypedFolder_ = false;
    // Esc or Stop during an add: the add ends before its next file.
    bool cancelAdd_ = false;
    bool showAddProgress(int done, int total);
};

}  // namespace varnel::gui
