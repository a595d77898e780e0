/*
 * Builds the MP3 general page: lists for sample rate, channel mode and bitrate, and a quality
 * up-down from 0 to 9, followed by a fixed box of notes on how these choices trade quality against
 * size and speed. load and save map each list to an index key and the quality to its value. The
 * page has no dependent controls, so it never disables anything.
 */
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"
#include "settings/ValueLists.h"

namespace varnel::gui {

Mp3GeneralPage::Mp3GeneralPage(QWidget* parent)
    : SettingsPage("gb_mp3general", "Set MP3 General", parent) {
    auto* grid = new QGridLayout;
    frequency_ = makeList("cb_mp3_frequency", toStringList(kSampleRateTexts), this);
    channel_ = makeList("cb_mp3_channel", toStringList(kMp3ChannelModeTexts), this);
    bitrate_ = makeList("cb_mp3_bitrate", toStringList(kBitrateTexts), this);
    quality_ = makeUpDown("ud_mp3_quality", "edt_mp3_quality", 0, 9, this);
    // The arrows set the quality; the field only shows it.
    fieldOf(quality_)->setReadOnly(true);
    // One character is enough for a range of 0 to 9.
    fieldOf(quality_)->setMaxLength(1);
    addRow(grid, "Frequency: ", frequency_);
    addRow(grid, "Channel: ", channel_);
    addRow(grid, "Bitrate: ", bitrate_);
    addRow(grid, "Quality: ", quality_);
    // Column 2 takes the spare width, so the lists keep their natural size on the left.
    grid->setColumnStretch(2, 1);

    auto* comment = new QGroupBox("Comment:  ", this);
    auto* lines = new QVBoxLayout(comment);
    // These notes are fixed text that is never read back; only the controls above are saved.
    for (const char* line : {"8000Hz or 8Kbps - poor quality, small file.",
                             "48000Hz or 320Kbps - good quality, big file.",
                             "Quality: 0 - best quality, low convert speed.",
                             "Quality: 9 - low quality, fast convert speed. "}) {
        lines->addWidget(new QLabel(line, comment));
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(comment);
    layout->addStretch();
}

void Mp3GeneralPage::load(const SettingsStore& settings, const FadeSettings&) {
    // An out-of-range stored index leaves the list with no selection, and save then writes -1 for
    // it.
    setListIndex(bitrate_, settings.read(keys::kMp3Bitrate));
    setListIndex(channel_, settings.read(keys::kMp3Channel));
    setListIndex(frequency_, settings.read(keys::kMp3Frequency));
    // QSpinBox clamps a stored quality outside 0 to 9 to the nearest bound.
    quality_->setValue(settings.read(keys::kMp3Quality));
}

void Mp3GeneralPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kMp3Bitrate, bitrate_->currentIndex());
    batch.write(keys::kMp3Channel, channel_->currentIndex());
    batch.write(keys::kMp3Frequency, frequency_->currentIndex());
    batch.write(keys::kMp3Quality, quality_->value());
}

}  // namespace varnel::gui
