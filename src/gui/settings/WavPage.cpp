/*
 * Builds the WAV settings page: a one-column radio group of modes above a group of frequency,
 * channel and bit-depth lists. The three lists can be changed only while the custom mode is
 * chosen. updateEnabled keeps that in step on each indexChanged, and load calls it directly too.
 * That way the state is right even when the stored mode equals the one already shown.
 */
#include <QGridLayout>
#include <QVBoxLayout>

#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"
#include "settings/ValueLists.h"

namespace varnel::gui {

namespace {
// The custom entry of the mode group; only this mode enables the three lists.
constexpr int kCustomMode = 2;
}

WavPage::WavPage(QWidget* parent) : SettingsPage("gb_wav", "Set WAV Format", parent) {
    mode_ = new RadioGroup("rb_cdmode", "Mode:", toStringList(kWavModeTexts), 1, this);
    auto* options = new QGroupBox("General Options:", this);
    auto* grid = new QGridLayout(options);
    frequency_ = makeList("cb_wav_frequency", toStringList(kSampleRateTexts), options);
    channel_ = makeList("cb_wav_channel", toStringList(kChannelTexts), options);
    bits_ = makeList("cb_wav_bit", toStringList(kBitsPerSampleTexts), options);
    addRow(grid, "Frequency:", frequency_);
    addRow(grid, "Channel", channel_);
    addRow(grid, "Bit Per Sample", bits_);
    grid->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mode_);
    layout->addWidget(options);
    layout->addStretch();

    connect(mode_, &RadioGroup::indexChanged, this, [this] { updateEnabled(); });
    // Sets the enabled state before the first load, since no indexChanged has come yet.
    updateEnabled();
}

void WavPage::updateEnabled() {
    const bool custom = mode_->index() == kCustomMode;
    frequency_->setEnabled(custom);
    bits_->setEnabled(custom);
    channel_->setEnabled(custom);
}

void WavPage::load(const SettingsStore& settings, const FadeSettings&) {
    // A mode above the last chooses the last and a negative one chooses none; list indexes outside
    // their lists leave them unselected.
    mode_->setIndex(settings.read(keys::kWavMode));
    setListIndex(bits_, settings.read(keys::kWavBits));
    setListIndex(channel_, settings.read(keys::kWavChannel));
    setListIndex(frequency_, settings.read(keys::kWavFrequency));
    updateEnabled();
}

void WavPage::save(SettingsBatch& batch, FadeSettings&) const {
    // An unchosen mode or an unselected list is written as -1.
    batch.write(keys::kWavMode, mode_->index());
    batch.write(keys::kWavBits, bits_->currentIndex());
    batch.write(keys::kWavChannel, channel_->currentIndex());
    batch.write(keys::kWavFrequency, frequency_->currentIndex());
}

}  // namespace varnel::gui
