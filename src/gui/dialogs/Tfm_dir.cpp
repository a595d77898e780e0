#include "dialogs/Tfm_dir.h"
#include <QCheckBox>

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "dialogs/UserDialogs.h"
#include "dialogs/WindowPlacement.h"
#include "skin/WindowLook.h"

namespace varnel::gui {
namespace {

// Folder icons from the desktop's icon theme, with the style's own folder
// picture where the desktop has no theme.
class FolderIcons : public QFileIconProvider {
public:
    explicit FolderIcons(const QStyle* style)
        : folder_(QIcon::fromTheme("folder", style->standardIcon(QStyle::SP_DirIcon))),
          home_(QIcon::fromTheme("user-home", folder_)),
          drive_(QIcon::fromTheme("drive-harddisk", style->standardIcon(QStyle::SP_DriveHDIcon))) {}

    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) {
            return drive_;
        }
        if (info.absoluteFilePath() == QDir::homePath()) {
            return home_;
        }
        return folder_;
    }
    QIcon icon(IconType type) const override { return type == Drive ? drive_ : folder_; }

private:
    QIcon folder_;
    QIcon home_;
    QIcon drive_;
};

// Folders are renamed in the tree (the one New Folder made); a name the file
// system refuses is told, where the model would only keep the old one.
class FolderModel : public QFileSystemModel {
public:
    using QFileSystemModel::QFileSystemModel;
    std::function<void(const QString& folder, const QString& name)> refused;

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        const bool done = QFileSystemModel::setData(index, value, role);
        if (!done && role == Qt::EditRole && refused) {
            refused(filePath(index), value.toString());
        }
        return done;
    }
};

}  // namespace

Tfm_dir::Tfm_dir(QWidget* mainWindow) : QDialog(mainWindow), mainWindow_(mainWindow) {
    setObjectName("fm_dir");
    skin::useDialogFrame(this);
    setModal(true);
    // Room for a few levels of folders with their names; the user may resize.
    resize(420, 460);
    setSizeGripEnabled(true);

    auto* model = new FolderModel(this);
    model->refused = [this](const QString& folder, const QString& name) {
        if (dialogs_ != nullptr) {
            dialogs_->error(this, QStringLiteral("Cannot rename %1 to \"%2\": the name is taken "
                                                 "or not allowed here")
                                      .arg(folder, name));
        }
    };
    model_ = model;
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Writable for the one rename New Folder starts; the tree starts no other.
    model_->setReadOnly(false);
    model_->setRootPath(QDir::rootPath());
    icons_ = std::make_unique<FolderIcons>(style());
    model_->setIconProvider(icons_.get());
    // The home folder comes into view once its parent has been read.
    connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        if (!homeShown_ && QDir::homePath().startsWith(path)) {
            const QModelIndex home = model_->index(QDir::homePath());
            tree_->scrollTo(home, QAbstractItemView::PositionAtTop);
            homeShown_ = path == QDir::homePath();
        }
    });

    tree_ = new QTreeView(this);
    tree_->setObjectName("ShellTreeView1");
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    for (int column = 1; column < model_->columnCount(); ++column) {
        tree_->hideColumn(column);
    }
    tree_->setIndentation(19);
    tree_->setRootIsDecorated(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree_->setMinimumSize(280, 248);

    newFolder_ = new QPushButton("New Folder", this);
    newFolder_->setObjectName("Button1");
    ok_ = new QPushButton("Ok", this);
    ok_->setObjectName("btn_ok");
    ok_->setDefault(true);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("btn_cancel");

    subFolders_ = new QCheckBox("Include sub-folders", this);
    subFolders_->setObjectName("ck_subfolders");
    subFolders_->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newFolder_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 6);
    layout->addWidget(tree_, 1);
    layout->addWidget(subFolders_);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &Tfm_dir::okClicked);
    connect(cancel_, &QPushButton::clicked, this, &Tfm_dir::reject);
    connect(newFolder_, &QPushButton::clicked, this, &Tfm_dir::newFolderClicked);
    // A click makes the folder current before it selects it: the buttons
    // follow the selection itself, so the first folder clicked enables Ok.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Tfm_dir::updateButtons);
    updateButtons();
}

QString Tfm_dir::choose(Mode mode, const QString& caption) {
    mode_ = mode;
    subFolders_->setVisible(mode_ == Mode::AddFolder);
    setWindowTitle(caption);
    if (width() < widthForCaption(caption)) {
        resize(widthForCaption(caption), height());
    }
    exec();
    return chosen_;
}

bool Tfm_dir::includeSubFolders() const {
    return subFolders_->isChecked();
}

void Tfm_dir::setIncludeSubFolders(bool include) {
    subFolders_->setChecked(include);
}

QString Tfm_dir::selectedPath() const {
    const QModelIndexList selected = tree_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return {};
    }
    return model_->filePath(selected.first());
}

void Tfm_dir::selectPath(const QString& path) {
    const QModelIndex index = model_->index(path);
    if (!index.isValid()) {
        return;
    }
    tree_->expand(index.parent());
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
}

int Tfm_dir::widthForCaption(const QString& caption) const {
    // The title bar's font is the window manager's; a bold one a little
    // larger than ours, beside its icon and three buttons, is a safe guess.
    QFont title = font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() > 0 ? title.pointSizeF() * 1.2 : 12);
    return QFontMetrics(title).horizontalAdvance(caption) + 160;
}

QString Tfm_dir::newFolderPath(const QString& selected) {
    if (selected.isEmpty()) {
        return {};
    }
    return selected.endsWith('/') ? selected + "New Folder" : selected + "/New Folder";
}

void Tfm_dir::showEvent(QShowEvent* event) {
    placeOnMainWindow(this, mainWindow_);
    if (!shownBefore_) {
        // The first showing opens the tree down to the home folder, without
        // choosing it for the user.
        shownBefore_ = true;
        QModelIndex home = model_->index(QDir::homePath());
        tree_->scrollTo(home, QAbstractItemView::PositionAtCenter);
        for (QModelIndex at = home; at.isValid(); at = at.parent()) {
            tree_->expand(at);
        }
    }
    QDialog::showEvent(event);
}

void Tfm_dir::updateButtons() {
    const bool selected = !selectedPath().isEmpty();
    ok_->setEnabled(selected);
    newFolder_->setEnabled(selected);
}

void Tfm_dir::okClicked() {
    const QString path = selectedPath();
    // Without a selected folder Ok would store an empty output folder.
    if (path.isEmpty()) {
        return;
    }
    chosen_ = path;
    if (mode_ == Mode::OutputFolder && onOutputFolder) {
        onOutputFolder(chosen_);
    }
    accept();
}

void Tfm_dir::reject() {
    // Cancel and the close box alike: nothing was chosen.
    chosen_.clear();
    QDialog::reject();
}

void Tfm_dir::newFolderClicked() {
    const QString target = newFolderPath(selectedPath());
    if (target.isEmpty()) {
        return;
    }
    chosen_ = target;
    const QModelIndex current = tree_->currentIndex();
    // Made through the model, which lists it at once with what it needs to be
    // renamed. A folder that exists already or cannot be made is not reported.
    QModelIndex made;
    if (current.isValid() && model_->filePath(current) == QFileInfo(target).absolutePath()) {
        made = model_->mkdir(current, QFileInfo(target).fileName());
    }
    if (!made.isValid()) {
        QDir().mkdir(target);
    }
    if (current.isValid()) {
        tree_->expand(current);
        if (model_->canFetchMore(current)) {
            model_->fetchMore(current);
        }
    }
    // The new folder is named at once: its name is open for typing. The
    // selection stays on the folder it was made in.
    if (!made.isValid()) {
        made = model_->index(target);
    }
    if (made.isValid()) {
        tree_->scrollTo(made);
        tree_->edit(made);
    }
}

}  // namespace varnel::gui
