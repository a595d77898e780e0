/*
 * Builds the MP3 VBR page: a coding method list, a VBR bitrate list, a quality up-down from 0 to
 * 9, and checkboxes for the VBR header and for strictly enforcing the minimum bitrate. The method
 * list drives updateEnabled, which enables the other controls only while the method is not the
 * first entry. load and save copy every control to its key whether it is enabled or not.
 */
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"
#include "settings/ValueLists.h"

namespace varnel::gui {

// Read-only, like the quality on the general page, so the value changes only through the arrows.
Mp3VbrPage::Mp3VbrPage(QWidget* parent) : SettingsPage("gb_mp3vbr", "Set MP3 VBR", parent) {
    auto* grid = new QGridLayout;
    method_ = makeList("cb_mp3vbrcm", toStringList(kVbrMethodTexts), this);
    bitrate_ = makeList("cb_mp3_vbr", toStringList(kBitrateTexts), this);
    quality_ = makeUpDown("ud_mp3_vbr", "edt_mp3_vbr", 0, 9, this);
    fieldOf(quality_)->setReadOnly(true);
    fieldOf(quality_)->setMaxLength(1);
    header_ = makeCheck("ck_mp3_VBR", "Write VBR Header", this);
    enforceMin_ = makeCheck("ck_mp3_semb", "Strictly enforce minimum bitrate", this);
    addRow(grid, "Coding Method:", method_);
    addRow(grid, "VBR Bitrate: ", bitrate_);
    addRow(grid, "VBR Quality: ", quality_);
    grid->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(header_);
    layout->addWidget(enforceMin_);
    layout->addStretch();

    // Each change of coding method, including one caused by load, re-checks which controls apply.
    connect(method_, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    updateEnabled();
}

void Mp3VbrPage::updateEnabled() {
    // Only index 0 disables the rest; a method list left without a selection (-1) counts as VBR
    // and leaves them enabled.
    const bool vbr = method_->currentIndex() != 0;
    for (QWidget* control : std::initializer_list<QWidget*>{bitrate_, quality_, fieldOf(quality_),
                                                            header_, enforceMin_}) {
        control->setEnabled(vbr);
    }
}

void Mp3VbrPage::load(const SettingsStore& settings, const FadeSettings&) {
    setListIndex(method_, settings.read(keys::kVbrCodingMethod));
    setListIndex(bitrate_, settings.read(keys::kVbrBitrate));
    quality_->setValue(settings.read(keys::kVbrQuality));
    header_->setChecked(settings.read(keys::kVbrHeader));
    enforceMin_->setChecked(settings.read(keys::kVbrEnforceMinBitrate));
    // Needed because setCurrentIndex emits no signal when the loaded index equals the current one.
    updateEnabled();
}

void Mp3VbrPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kVbrCodingMethod, method_->currentIndex());
    batch.write(keys::kVbrBitrate, bitrate_->currentIndex());
    // Disabled controls are still saved, so their values survive switching VBR off and on again.
    batch.write(keys::kVbrQuality, quality_->value());
    batch.write(keys::kVbrHeader, header_->isChecked());
    batch.write(keys::kVbrEnforceMinBitrate, enforceMin_->isChecked());
}

}  // namespace varnel::gui
