/*
 * Builds the MP3 expert page of five checkboxes and two lists (ATH control and de-emphasis), and
 * copies them to and from their settings keys. The constructor only lays the controls out. load
 * sets each control from its key and save writes each one back, with checkboxes as their checked
 * state and lists as their current index. Neither path uses the fade settings.
 */
#include <QGridLayout>
#include <QVBoxLayout>

#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"
#include "settings/ValueLists.h"

namespace varnel::gui {

Mp3ExpertPage::Mp3ExpertPage(QWidget* parent)
    : SettingsPage("gb_expert", "Set MP3 Expert", parent) {
    crc_ = makeCheck("ck_crc", "Include CRC checksums", this);
    comply_ = makeCheck("ck_comply", "comply as much as possible to ISO MPEG spec", this);
    allow_ = makeCheck("ck_allow", "allow block types to differ between channels", this);
    shortBlocks_ = makeCheck("ck_short", "short blocks", this);
    reservoir_ = makeCheck("ck_bit", "bit reservoir", this);
    ath_ = makeList("cb_ath", toStringList(kAthControlTexts), this);
    deEmphasis_ = makeList("cb_de", toStringList(kDeEmphasisTexts), this);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* check :
         std::initializer_list<QWidget*>{crc_, comply_, allow_, shortBlocks_, reservoir_}) {
        layout->addWidget(check);
    }
    auto* grid = new QGridLayout;
    addRow(grid, "ATH Control:", ath_);
    addRow(grid, "De-emphasis :", deEmphasis_);
    // Column 2 is empty and takes all spare width, so the captions in column 0 and the lists in
    // column 1 keep their natural width on the left.
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch();
}

void Mp3ExpertPage::load(const SettingsStore& settings, const FadeSettings&) {
    reservoir_->setChecked(settings.read(keys::kBitReservoir));
    shortBlocks_->setChecked(settings.read(keys::kShortBlocks));
    allow_->setChecked(settings.read(keys::kAllowDiffBlockTypes));
    comply_->setChecked(settings.read(keys::kIsoCompliance));
    crc_->setChecked(settings.read(keys::kCrcChecksums));
    // setListIndex turns a stored index outside the list into -1, so the list shows no entry
    // instead of a wrong one.
    setListIndex(ath_, settings.read(keys::kAthControl));
    setListIndex(deEmphasis_, settings.read(keys::kDeEmphasis));
}

void Mp3ExpertPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kBitReservoir, reservoir_->isChecked());
    batch.write(keys::kShortBlocks, shortBlocks_->isChecked());
    batch.write(keys::kAllowDiffBlockTypes, allow_->isChecked());
    batch.write(keys::kIsoCompliance, comply_->isChecked());
    batch.write(keys::kCrcChecksums, crc_->isChecked());
    // A list with no selection writes -1 here.
    batch.write(keys::kAthControl, ath_->currentIndex());
    batch.write(keys::kDeEmphasis, deEmphasis_->currentIndex());
}

}  // namespace varnel::gui
