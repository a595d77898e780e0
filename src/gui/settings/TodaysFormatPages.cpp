/*
 * Builds the FLAC, Opus and M4A (AAC) settings pages, each a group box of labelled controls with
 * an explanatory note under it. Each constructor makes its controls through makeNumber or makeList
 * and lays them out with layOut. load copies stored values into the controls, and save writes the
 * controls' values back into the batch under the same keys. All three pages ignore the fade
 * settings passed to load and save.
 */
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"
#include "settings/ValueLists.h"

namespace varnel::gui {
namespace {

// A number key as an up-down over its whole range; a stored value beyond it
// shows as the nearest end, and the store tells the user.
QSpinBox* makeNumber(const QString& name, const IntegerKey& key, const QString& suffix,
                     QWidget* parent) {
    // The range is the key's own min and max, so the spin box itself clamps a stored value beyond
    // them. The prefixes give, for flac_level, ud_flac_level and edt_flac_level.
    QSpinBox* number = makeUpDown("ud_" + name, "edt_" + name, key.min, key.max, parent);
    number->setSuffix(suffix);
    number->setMinimumWidth(100);
    return number;
}

// The page's controls in a group, and under it what the format does with the sound.
QGridLayout* layOut(SettingsPage* page, const QString& group, const QString& note) {
    auto* box = new QGroupBox(group, page);
    auto* grid = new QGridLayout(box);
    // Column 2 takes the spare width, so the columns before it keep their natural size.
    grid->setColumnStretch(2, 1);
    // The note belongs to the page, not the box, so it sits under the group box in the page's
    // vertical layout.
    QLabel* text = makeNote(note, page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(text);
    // The stretch keeps box and note at the top when the page is given more height than they need,
    // as when a longer page sets the dialog's size.
    layout->addStretch();
    return grid;
}

}  // namespace

FlacPage::FlacPage(QWidget* parent) : SettingsPage("gb_flac", "Set FLAC Format", parent) {
    QGridLayout* grid = layOut(
        this, "General",
        "FLAC is lossless: every sample of the source comes back when the file is played. The "
        "source's sample rate, channels and bit depth are kept (16 or 24 bits; a 32-bit or "
        "floating-point source becomes 24-bit).\n\nLevel 0 is the fastest, 8 makes the "
        "smallest files; the sound is the same at every level.");
    // An empty suffix: the level shows as a bare number.
    level_ = makeNumber("flac_level", keys::kFlacLevel, {}, this);
    addRow(grid, "Compression level: ", level_);
}

void FlacPage::load(const SettingsStore& settings, const FadeSettings&) {
    // readNearest, so that a stored level outside the key's range loads as the nearest end of it.
    level_->setValue(settings.readNearest(keys::kFlacLevel));
}

void FlacPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kFlacLevel, level_->value());
}

OpusPage::OpusPage(QWidget* parent) : SettingsPage("gb_opus", "Set Opus Format", parent) {
    QGridLayout* grid =
        layOut(this, "General",
               "Opus works at 48000 Hz: a source of any other rate is resampled once, with "
               "libswresample, before it is encoded. The encoder is tuned for music.\n\n"
               "128 kbit/s is transparent for most music; 64 to 96 kbit/s suit a phone.");
    bitrate_ = makeNumber("opus_bitrate", keys::kOpusBitrate, " kbit/s", this);
    mode_ = makeList("cb_opus_mode", toStringList(kOpusModeTexts), this);
    addRow(grid, "Bitrate: ", bitrate_);
    addRow(grid, "Mode: ", mode_);
}

void OpusPage::load(const SettingsStore& settings, const FadeSettings&) {
    bitrate_->setValue(settings.readNearest(keys::kOpusBitrate));
    // An index outside the mode list leaves the list without a selection, which save then writes
    // as -1.
    setListIndex(mode_, settings.readInRange(keys::kOpusMode));
}

void OpusPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kOpusBitrate, bitrate_->value());
    // currentIndex is -1 when no mode is selected.
    batch.write(keys::kOpusMode, mode_->currentIndex());
}

AacPage::AacPage(QWidget* parent) : SettingsPage("gb_aac", "Set M4A (AAC) Format", parent) {
    QGridLayout* grid =
        layOut(this, "General",
               "AAC-LC at a constant bitrate in an M4A file, as Apple devices and car stereos "
               "play it. The encoder's delay is written into the file, so albums play without "
               "gaps. The source's sample rate is kept where AAC has it, else the next AAC rate "
               "above is used.");
    bitrate_ = makeNumber("aac_bitrate", keys::kAacBitrate, " kbit/s", this);
    addRow(grid, "Bitrate: ", bitrate_);
}

void AacPage::load(const SettingsStore& settings, const FadeSettings&) {
    bitrate_->setValue(settings.readNearest(keys::kAacBitrate));
}

void AacPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kAacBitrate, bitrate_->value());
}

}  // namespace varnel::gui
