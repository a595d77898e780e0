#include <QLineEdit>
#include <QVBoxLayout>

#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"
#include "settings/ValueLists.h"

namespace varnel::gui {

WmaRmPage::WmaRmPage(QWidget* parent) : SettingsPage("gb_wma", "Set WMA/RM Format", parent) {
    auto* wma = new QGroupBox("WMA Format", this);
    profile_ = makeList("cb_wma", toStringList(kWmaProfileTexts), wma);
    profile_->setEditable(true);
    profile_->setInsertPolicy(QComboBox::NoInsert);
    (new QVBoxLayout(wma))->addWidget(profile_);

    auto* rm = new QGroupBox("RM Format:", this);
    rmCodecs_ = makeList("cmbRMCodecs", {}, rm);
    // The codec names are long ("RealAudio 1.0 for 14.4 modems (8 Kbps, 8 kHz
    // mono)"): the box is never narrower than the longest, nor the page.
    rmCodecs_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    (new QVBoxLayout(rm))->addWidget(rmCodecs_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wma);
    layout->addWidget(rm);
    layout->addStretch();

    // A typed text names no profile of the list; picking one from the list again does.
    connect(profile_->lineEdit(), &QLineEdit::textEdited, this, [this] { profileEdited_ = true; });
    connect(profile_, &QComboBox::activated, this, [this] { profileEdited_ = false; });
}

void WmaRmPage::setRmCodecs(const QStringList& names) {
    rmCodecs_->clear();
    rmCodecs_->addItems(names);
    rmCodecs_->setCurrentIndex(-1);
}

void WmaRmPage::load(const SettingsStore& settings, const FadeSettings&) {
    setListIndex(rmCodecs_, settings.read(keys::kRmCodec));
    setListIndex(profile_, settings.read(keys::kWmaProfile));
    profileEdited_ = false;
}

void WmaRmPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kRmCodec, rmCodecs_->currentIndex());
    batch.write(keys::kWmaProfile, profileEdited_ ? -1 : profile_->currentIndex());
}

}  // namespace varnel::gui
