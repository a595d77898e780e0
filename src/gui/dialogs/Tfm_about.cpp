/*
 * Builds the non-modal about box: the window icon beside the name in large bold type, the
 * compiled-in version and a line on what the program converts, above an Ok button. showAbout shows
 * it again and brings it forward, and each showing places it on the main window first.
 */
#include "dialogs/Tfm_about.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Version.h"
#include "dialogs/WindowPlacement.h"
#include "skin/WindowLook.h"

namespace varnel::gui {

Tfm_about::Tfm_about(QWidget* mainWindow) : QDialog(mainWindow), mainWindow_(mainWindow) {
    setObjectName("fm_about");
    skin::useDialogFrame(this);
    setModal(false);
    setWindowTitle("About Varnel");

    auto* icon = new QLabel(this);
    icon->setObjectName("img_icon");
    const QIcon appIcon = windowIcon();
    icon->setPixmap(appIcon.pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    auto* name = new QLabel("Varnel", this);
    name->setObjectName("lb_name");
    QFont big = name->font();
    big.setPixelSize(20);
    big.setBold(true);
    name->setFont(big);
    // VARNEL_VERSION must be a string literal, since it is joined to "Version: " at compile time.
    auto* version = new QLabel(QStringLiteral("Version: " VARNEL_VERSION), this);
    version->setObjectName("lb_version");
    auto* purpose = new QLabel("Batch conversion between RM/MP3/WAV/WMA/OGG files", this);
    purpose->setObjectName("lb_purpose");

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addSpacing(8);
    texts->addWidget(purpose);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btn_ok");
    // Ok only closes the box, so the same dialog can be shown again by showAbout.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addWidget(buttons);
    // Fixed, and as large as its texts in whatever font the look gives later.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Tfm_about::showAbout() {
    // show alone would leave an already open box behind other windows; raise and activateWindow
    // bring it forward and give it focus.
    show();
    raise();
    activateWindow();
}

void Tfm_about::showEvent(QShowEvent* event) {
    // Placed before the base class shows it, so it appears in its place rather than moving after
    // it is drawn.
    placeOnMainWindow(this, mainWindow_);
    QDialog::showEvent(event);
}

}  // namespace varnel::gui
