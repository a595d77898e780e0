#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include <QAbstractFileIconProvider>
class QCheckBox;
class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace varnel::gui {

class UserDialogs;

// The folder chooser: a tree of the file system's folders, "New Folder", "Ok"
// and "Cancel". Made once and shown again and again; the tree keeps its
// expansion and selection between showings.
class Tfm_dir : public QDialog {
    Q_OBJECT
public:
    enum class Mode {
        OutputFolder,  // Ok stores the folder as the output folder
        AddFolder,     // Ok only hands the folder to the caller
    };

    explicit Tfm_dir(QWidget* mainWindow = nullptr);

    // Where a new folder's name that cannot be taken is told.
    void setDialogs(UserDialogs* dialogs) { dialogs_ = dialogs; }

    // Shows the chooser modally with that caption; the chosen folder, empty
    // when the user cancelled.
    QString choose(Mode mode, const QString& caption);

    void setMode(Mode mode) { mode_ = mode; }
    Mode mode() const { return mode_; }
    // The result of the last showing: empty after Cancel.
    const QString& chosenFolder() const { return chosen_; }
    // Add Folder's "Include sub-folders", shown in that mode only.
    bool includeSubFolders() const;
    void setIncludeSubFolders(bool include);
    QCheckBox* subFoldersBox() const { return subFolders_; }
    // The selected folder's path, or empty.
    QString selectedPath() const;
    // Selects the folder in the tree (for a caller and for tests).
    void selectPath(const QString& path);

    // Called on Ok in output mode with the chosen folder: the owner stores it,
    // shows it and makes it the output folder.
    std::function<void(const QString&)> onOutputFolder;

    QTreeView* tree() const { return tree_; }
    QPushButton* newFolderButton() const { return newFolder_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // The folder New Folder makes below `selected`: no second "/" after a root.
    static QString newFolderPath(const QString& selected);
    // The width that shows a caption whole in the title bar.
    int widthForCaption(const QString& caption) const;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void okClicked();
    void newFolderClicked();
    void updateButtons();

    QWidget* mainWindow_;
    QFileSystemModel* model_;
    QTreeView* tree_;
    QPushButton* newFolder_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QCheckBox* subFolders_;
    Mode mode_ = Mode::OutputFolder;
    QString chosen_;
    bool shownBefore_ = false;
    bool homeShown_ = false;
    std::unique_ptr<QAbstractFileIconProvider> icons_;
    UserDialogs* dialogs_ = nullptr;
};

}  // namespace varnel::gui
