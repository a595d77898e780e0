#include <QGridLayout>
#include <QVBoxLayout>

#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"
#include "settings/ValueLists.h"

namespace varnel::gui {

GeneralPage::GeneralPage(QWidget* parent) : SettingsPage("gb_cdgeneral", "Set General", parent) {
    auto* group = new QGroupBox("Fade Settings", this);
    auto* grid = new QGridLayout(group);
    fadeIn_ = makeCheck("cb_fadein", "Enable Fade In Time Length", group);
    fadeInTime_ = makeList("cb_fadeintime", toStringList(kFadeTimeTexts), group);
    fadeOut_ = makeCheck("cb_fadeout", "Enable Fade Out Time Length", group);
    fadeOutTime_ = makeList("cb_fadeouttime", toStringList(kFadeTimeTexts), group);
    grid->addWidget(fadeIn_, 0, 0);
    grid->addWidget(fadeInTime_, 0, 1);
    grid->addWidget(fadeOut_, 1, 0);
    grid->addWidget(fadeOutTime_, 1, 1);
    grid->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
}

void GeneralPage::load(const SettingsStore&, const FadeSettings& fades) {
    fadeIn_->setChecked(fades.fadeIn);
    fadeOut_->setChecked(fades.fadeOut);
    setListIndex(fadeInTime_, fades.fadeInSeconds - 1);
    setListIndex(fadeOutTime_, fades.fadeOutSeconds - 1);
}

void GeneralPage::save(SettingsBatch&, FadeSettings& fades) const {
    fades.fadeIn = fadeIn_->isChecked();
    fades.fadeOut = fadeOut_->isChecked();
    // A list without a selection gives 0 seconds.
    fades.fadeInSeconds = fadeInTime_->currentIndex() + 1;
    fades.fadeOutSeconds = fadeOutTime_->currentIndex() + 1;
}

void GeneralPage::setDefaults() {
    fadeIn_->setChecked(false);
    fadeOut_->setChecked(false);
    fadeInTime_->setCurrentIndex(17);
    fadeOutTime_->setCurrentIndex(18);
}

}  // namespace varnel::gui
