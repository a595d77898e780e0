/*
 * A window that shows skinned controls under a chosen skin style. The constructor builds a
 * TkalForm frame with a skinned main menu and a form panel of combo boxes, an edit and a button.
 * The Style menu and the switcher combo both call setStyle. setStyle passes the shared
 * TkalFileTheme and the style to the frame and to every skinned combo and edit, brings both
 * selectors into line, and gives the button a WindowStyle drawn from the skin's colours.
 * openThemeFile loads a file into that theme and then switches to the theme-file style.
 */
#include "GalleryWindow.h"

#include "dialogs/UserDialogs.h"
#include "skin/SkinLook.h"
#include "skin/TkalComboBox.h"
#include "skin/TkalEdit.h"
#include "skin/TkalFileTheme.h"
#include "skin/TkalForm.h"
#include "skin/TkalMenus.h"
#include "skin/TkalTitleBar.h"
#include "skin/WindowLook.h"

#include <QActionGroup>
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel::gallery {

using namespace varnel::skin;

namespace {

// Switcher entries: the built-in styles, then the theme file.
QList<TkalUIStyle> switcherStyles() {
    // The same list fills the Style menu and the switcher, so both offer the same styles in the
    // same order.
    QList<TkalUIStyle> styles(std::begin(kBuiltInStyles), std::end(kBuiltInStyles));
    styles << TkalUIStyle::FromThemeFile;
    return styles;
}

QString caption(TkalUIStyle style) {
    return style == TkalUIStyle::FromThemeFile ? QStringLiteral("From theme file")
                                               : styleName(style);
}

}  // namespace

GalleryWindow::GalleryWindow(TkalUIStyle style, TkalFileTheme* theme) : theme_(theme) {
    // Closing only hides the window, and the object is kept.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Varnel skin gallery - %1").arg(caption(style)));
    frame_ = new TkalForm(this);
    frame_->setAutoUpdateSub(true);

    menu_ = std::make_unique<TkalMainMenu>();
    TkalPopupMenu* file = menu_->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open theme file…"));
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &GalleryWindow::openThemeFile);
    QAction* wrap = file->addAction(QStringLiteral("&Word wrap"));
    wrap->setCheckable(true);
    wrap->setChecked(true);
    // A disabled entry, so the disabled look can be seen.
    file->addAction(QStringLiteral("Print (not here)"))->setEnabled(false);
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("&Close"));
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    connect(close, &QAction::triggered, this, &QWidget::close);
    TkalPopupMenu* styles = menu_->addMenu(QStringLiteral("&Style"));
    // The group lets only one style action be checked at a time.
    auto* oneStyle = new QActionGroup(this);
    for (TkalUIStyle s : switcherStyles()) {
        QAction* action = styles->addAction(caption(s));
        action->setCheckable(true);
        oneStyle->addAction(action);
        styleActions_.insert(s, action);
        connect(action, &QAction::triggered, this, [this, s] { setStyle(s); });
    }
    // The zoom and about entries are not connected to anything, so choosing them does nothing.
    QMenu* more = menu_->addMenu(QStringLiteral("&View"))->addSkinnedMenu(QStringLiteral("&Zoom"));
    more->addAction(QStringLiteral("Zoom &in"));
    more->addAction(QStringLiteral("Zoom &out"));
    menu_->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About the gallery"));
    // The menu stays owned by menu_. The destructor detaches it before menu_ is destroyed and
    // before the frame, a child widget, is deleted.
    frame_->setMenu(menu_.get());

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("FormPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(12, 10, 12, 12);
    auto* form = new QFormLayout;
    auto* formats = new TkalComboBox(panel);
    formats->setObjectName(QStringLiteral("scmb"));
    formats->addItems({"MP3", "WAV", "WMA", "OGG", "RM"});
    form->addRow(QStringLiteral("Output format:"), formats);
    auto* folder = new TkalEdit(panel);
    folder->setObjectName(QStringLiteral("ed_dir"));
    folder->setText(QStringLiteral("/home/user/Music/converted"));
    form->addRow(QStringLiteral("Output folder:"), folder);
    auto* disabled = new TkalComboBox(panel);
    disabled->addItem(QStringLiteral("Not available"));
    disabled->setEnabled(false);
    form->addRow(QStringLiteral("Disabled:"), disabled);
    switcher_ = new TkalComboBox(panel);
    switcher_->setObjectName(QStringLiteral("styleSwitcher"));
    for (TkalUIStyle s : switcherStyles()) {
        switcher_->addItem(caption(s), QVariant::fromValue(s));
    }
    // activated fires only on a user's choice, not on setCurrentIndex, so setStyle setting the
    // index does not call setStyle again.
    connect(switcher_, &QComboBox::activated, this,
            [this](int index) { setStyle(switcher_->itemData(index).value<TkalUIStyle>()); });
    form->addRow(QStringLiteral("Style:"), switcher_);
    layout->addLayout(form);
    openButton_ = new QPushButton(QStringLiteral("Open theme file…"), panel);
    openButton_->setObjectName(QStringLiteral("openTheme"));
    connect(openButton_, &QPushButton::clicked, this, &GalleryWindow::openThemeFile);
    layout->addWidget(openButton_, 0, Qt::AlignLeft);
    layout->addStretch();
    frame_->setFormPanel(panel);

    resize(420, 300);
    setStyle(style);
}

GalleryWindow::~GalleryWindow() {
    frame_->setMenu(nullptr);
    // buttonStyle_ is destroyed before the button, a child widget deleted afterwards, so the
    // button is moved off that style first.
    openButton_->setStyle(nullptr);
}

void GalleryWindow::setStyle(TkalUIStyle style) {
    // The children of the content panel follow the frame.
    frame_->setFileTheme(theme_);
    frame_->setUIStyle(style);
    setWindowTitle(QStringLiteral("Varnel skin gallery - %1").arg(caption(style)));
    // findChildren searches all descendants, so the disabled combo and the switcher are restyled
    // too.
    for (TkalComboBox* combo : findChildren<TkalComboBox*>()) {
        combo->setFileTheme(theme_);
        combo->setUIStyle(style);
    }
    for (TkalEdit* edit : findChildren<TkalEdit*>()) {
        edit->setFileTheme(theme_);
        edit->setUIStyle(style);
    }
    // Every style setStyle is given by this window is one of the switcher's items, so the index is
    // found.
    const int index = switcher_->findData(QVariant::fromValue(style));
    switcher_->setCurrentIndex(index);
    // value() gives null for a style with no menu action, and then nothing is checked.
    if (QAction* action = styleActions_.value(style)) {
        action->setChecked(true);
    }
    // The button takes the style's face, frame and selection colours.
    const SkinLook colours(theme_, style);
    WindowLook look;
    look.window = colours.qcolor(element::FormBackgroundColor);
    look.border = colours.qcolor(element::ControlBorderColor);
    look.accent = colours.qcolor(element::MenuSelectedBorderColor);
    look.header = colours.qcolor(element::MenuSelectedBackgroundColor);
    look.text = colours.qcolor(element::MenuFontColor);
    look.font = openButton_->font();
    // The button takes the new style before buttonStyle_ releases the old one, so it never points
    // to a deleted style.
    auto next = std::make_unique<WindowStyle>(look);
    openButton_->setStyle(next.get());
    openButton_->setPalette(windowPalette(look));
    buttonStyle_ = std::move(next);
}

void GalleryWindow::openThemeFile() {
    gui::QtUserDialogs dialogs;
    const QStringList files = dialogs.openFiles(
        this, QStringLiteral("Open theme file"),
        {QStringLiteral("Theme files (*.theme)"), QStringLiteral("All files (*)")}, QString());
    // Nothing happens on cancel or when there is no theme object.
    if (files.isEmpty() || theme_ == nullptr) {
        return;
    }
    theme_->setThemeFile(files.first());
    // A load error with a message is shown first. IsLoaded then catches a failure that left no
    // message.
    if (!theme_->errorString().isEmpty()) {
        dialogs.error(this, theme_->errorString());
        return;
    }
    if (!theme_->IsLoaded()) {
        dialogs.error(this, QStringLiteral("Cannot read %1").arg(files.first()));
        return;
    }
    // The theme-file style is chosen only after the file has loaded.
    setStyle(TkalUIStyle::FromThemeFile);
}

}  // namespace varnel::gallery
