#include "settings/Tfm_set.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Error.h"
#include "dialogs/UserDialogs.h"
#include "dialogs/WindowPlacement.h"
#include "settings/SettingsPages.h"
#include "skin/WindowLook.h"

namespace varnel::gui {
namespace {

// Puts the values in the order of the key table, which is the order of the file's
// sections and keys when they are first written.
SettingsBatch inKeyOrder(const SettingsBatch& batch) {
    const auto position = [](const SettingsEntry& entry) {
        const auto& all = keys::kDialogKeys;
        const auto found = std::find_if(all.begin(), all.end(), [&](const AnyKey& key) {
            return keySection(key) == entry.section && keyName(key) == entry.key;
        });
        return found - all.begin();
    };
    std::vector<SettingsEntry> entries = batch.entries();
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& a, const auto& b) { return position(a) < position(b); });
    SettingsBatch sorted;
    for (const SettingsEntry& entry : entries) {
        sorted.write(StringKey{entry.section, entry.key, nullptr}, entry.value);
    }
    return sorted;
}

}  // namespace

Tfm_set::Tfm_set(SettingsStore& settings, FadeSettings& fades, UserDialogs& dialogs,
                 QWidget* parent)
    : QDialog(parent), settings_(settings), fades_(fades), dialogs_(dialogs) {
    setObjectName("fm_set");
    skin::useDialogFrame(this, true);
    setWindowTitle("Settings");
    setModal(false);

    auto* general = new GeneralPage;
    auto* mp3 = new Mp3GeneralPage;
    auto* vbr = new Mp3VbrPage;
    auto* filter = new Mp3FilterPage;
    auto* expert = new Mp3ExpertPage;
    auto* presets = new Mp3PresetsPage;
    commandLine_ = new CommandLinePage;
    auto* wav = new WavPage;
    wmaRm_ = new WmaRmPage;
    auto* ogg = new OggPage;
    auto* flac = new FlacPage;
    auto* opus = new OpusPage;
    auto* aac = new AacPage;
    auto* loudness = new LoudnessPage;
    pages_ = {general, mp3,    vbr, filter, expert, presets, commandLine_,
              wav,     wmaRm_, ogg, flac,   opus,   aac,     loudness};
    nodePages_ = {general, mp3,    mp3, vbr,  filter, expert, presets, commandLine_,
                  wav,     wmaRm_, ogg, flac, opus,   aac,    loudness};

    tree_ = new QTreeWidget(this);
    tree_->setObjectName("TreeView1");
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setFixedWidth(150);
    tree_->addTopLevelItem(new QTreeWidgetItem(QStringList{"General"}));
    auto* mp3Node = new QTreeWidgetItem(QStringList{"MP3"});
    for (const char* child : {"General", "VBR", "Filtering", "Expert", "Presets", "Command Line"}) {
        mp3Node->addChild(new QTreeWidgetItem(QStringList{child}));
    }
    tree_->addTopLevelItem(mp3Node);
    for (const char* node : {"WAV", "WMA/RM", "OGG", "FLAC", "Opus", "M4A (AAC)", "Loudness"}) {
        tree_->addTopLevelItem(new QTreeWidgetItem(QStringList{node}));
    }
    tree_->expandAll();
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this] { ShowSettingsPage(currentNode()); });

    heading_ = new QLabel("Varnel", this);
    heading_->setObjectName("lab");
    QFont bold = heading_->font();
    bold.setBold(true);
    // A font given in points has no pixel size; setting one of -1 is refused.
    if (bold.pixelSize() > 0) {
        bold.setPixelSize(bold.pixelSize() + 2);
    } else {
        bold.setPointSizeF(bold.pointSizeF() + 1.5);
    }
    heading_->setFont(bold);

    stack_ = new QStackedWidget(this);
    for (SettingsPage* page : pages_) {
        stack_->addWidget(page);
    }

    auto* ok = new QPushButton("Ok", this);
    ok->setObjectName("Ok");
    ok->setDefault(true);
    auto* defaults = new QPushButton("Default", this);
    defaults->setObjectName("Button2");
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Cancel");
    connect(ok, &QPushButton::clicked, this, &Tfm_set::OkClick);
    connect(defaults, &QPushButton::clicked, this, &Tfm_set::Button2Click);
    connect(cancel, &QPushButton::clicked, this, &Tfm_set::reject);

    connect(commandLine_->memo(), &QPlainTextEdit::textChanged, this,
            [this] { emit commandLineChanged(commandLine()); });
    connect(general->namePatternEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { emit namePatternEdited(text); });

    // On a screen too small for the longest page, the page scrolls rather
    // than the dialog hanging off the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("pageScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(stack_);
    scroll->viewport()->setAutoFillBackground(false);
    stack_->setAutoFillBackground(false);

    auto* right = new QVBoxLayout;
    right->addWidget(heading_);
    right->addWidget(scroll, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(tree_);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(defaults);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // Resizable: the page area takes what the window is given; it opens with
    // room for the longest page (sizeToPages).
    resize(minimumSizeHint());
}

Tfm_set::~Tfm_set() = default;

void Tfm_set::showSettings() {
    if (isVisible()) {
        if (isMinimized()) {
            showNormal();
        }
        raise();
        activateWindow();
        return;
    }
    if (!sized_) {
        sizeToPages();
        sized_ = true;
    }
    show();
}

void Tfm_set::sizeToPages() {
    // Measured at the first opening, in the look the window has by then.
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    // A note that wraps needs more lines than its page's least size tells.
    QSize pages = stack_->minimumSizeHint();
    for (const SettingsPage* page : pages_) {
        if (page->hasHeightForWidth()) {
            pages.setHeight(std::max(pages.height(), page->heightForWidth(pages.width())));
        }
    }
    scroll->setMinimumSize(pages);
    layout()->activate();
    const QSize unscrolled = minimumSizeHint();
    scroll->setMinimumSize(0, 0);
    layout()->invalidate();
    resize(size().expandedTo(unscrolled));
}

void Tfm_set::setRmCodecs(const QStringList& names) {
    wmaRm_->setRmCodecs(names);
}

QString Tfm_set::commandLine() const {
    return commandLine_->memo()->toPlainText();
}

QTreeWidgetItem* Tfm_set::nodeItem(int node) const {
    int number = 0;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it, ++number) {
        if (number == node) {
            return *it;
        }
    }
    return nullptr;
}

int Tfm_set::currentNode() const {
    int number = 0;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it, ++number) {
        if (*it == tree_->currentItem()) {
            return number;
        }
    }
    return -1;
}

void Tfm_set::ShowSettingsPage(int node) {
    if (node < 0 || node >= static_cast<int>(nodePages_.size())) {
        return;
    }
    // The tree shows which node the page belongs to, however it was chosen.
    if (currentNode() != node) {
        tree_->setCurrentItem(nodeItem(node));
    }
    SettingsPage* page = nodePages_[static_cast<std::size_t>(node)];
    heading_->setText(page->heading());
    stack_->setCurrentWidget(page);
    // A page that changed while hidden (the codec list comes at start-up)
    // asks for its room now that it shows.
    page->updateGeometry();
}

void Tfm_set::showEvent(QShowEvent* event) {
    // Only a real opening loads; a window brought back from the task bar keeps its edits.
    if (!event->spontaneous()) {
        FormShow();
    }
    QDialog::showEvent(event);
    // Centred on the main window, it may hang over the edge of a small screen.
    keepOnScreen(this);
}

void Tfm_set::FormShow() {
    for (SettingsPage* page : pages_) {
        page->load(settings_, fades_);
    }
    if (!tree_->currentItem()) {
        tree_->setCurrentItem(nodeItem(0));
    }
    ShowSettingsPage(currentNode());
}

void Tfm_set::OkClick() {
    SettingsBatch batch;
    FadeSettings fades = fades_;
    for (SettingsPage* page : pages_) {
        page->save(batch, fades);
    }
    // The fades in memory change even when the file refuses the write.
    fades_ = fades;
    try {
        settings_.writeAll(inKeyOrder(batch));
    } catch (const Error& e) {
        dialogs_.error(this, QString::fromStdString(e.what()));
        return;
    }
    accept();
}

void Tfm_set::Button2Click() {
    for (SettingsPage* page : pages_) {
        page->setDefaults();
    }
}

}  // namespace varnel::gui
