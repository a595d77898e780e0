/*
 * Builds the MP3 presets page: a Preset switch with its radio group of presets in four columns,
 * and an Alt-Preset switch with its group in two columns. load and save copy both switches and
 * both chosen indexes to their keys. updateEnabled ties each group to its switch and disables the
 * other switch while one is on, which keeps the two mutually exclusive in the dialog.
 */
#include <QVBoxLayout>

#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"
#include "settings/ValueLists.h"

namespace varnel::gui {

Mp3PresetsPage::Mp3PresetsPage(QWidget* parent)
    : SettingsPage("gb_presets", "Set MP3 Presets", parent) {
    presetOn_ = makeCheck("ck_preset", "Preset", this);
    preset_ = new RadioGroup("rg_prest", "", toStringList(kPresetTexts), 4, this);
    altOn_ = makeCheck("ck_alt", "Alt-Preset", this);
    altPreset_ = new RadioGroup("rg_alt", "", toStringList(kAltPresetTexts), 2, this);
    // Starting with the first button checked means index() returns 0 rather than -1 before any
    // load.
    preset_->setIndex(0);
    altPreset_->setIndex(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(presetOn_);
    layout->addWidget(preset_);
    layout->addWidget(altOn_);
    layout->addWidget(altPreset_);
    layout->addStretch();

    connect(presetOn_, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(altOn_, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    updateEnabled();
}

void Mp3PresetsPage::updateEnabled() {
    const bool preset = presetOn_->isChecked();
    const bool alt = altOn_->isChecked();
    // Example: with Preset on and Alt-Preset off, the alt group and the Alt-Preset box are
    // disabled, while the Preset box stays enabled so it can be switched off.
    preset_->setEnabled(preset);
    altPreset_->setEnabled(alt);
    // A file with both switched on (written by hand) leaves both boxes free,
    // so that the user can switch one off.
    altOn_->setEnabled(!preset || alt);
    presetOn_->setEnabled(!alt || preset);
}

void Mp3PresetsPage::load(const SettingsStore& settings, const FadeSettings&) {
    presetOn_->setChecked(settings.read(keys::kPresetOn));
    altOn_->setChecked(settings.read(keys::kAltPresetOn));
    // A negative stored index leaves no button checked, and one past the end selects the last
    // button.
    preset_->setIndex(settings.read(keys::kPreset));
    altPreset_->setIndex(settings.read(keys::kAltPreset));
    // Called explicitly because setChecked does not emit toggled when the loaded state equals the
    // current one.
    updateEnabled();
}

void Mp3PresetsPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kPresetOn, presetOn_->isChecked());
    batch.write(keys::kAltPresetOn, altOn_->isChecked());
    batch.write(keys::kPreset, preset_->index());
    batch.write(keys::kAltPreset, altPreset_->index());
}

}  // namespace varnel::gui
