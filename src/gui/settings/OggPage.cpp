/*
 * Builds the OGG page: a General box with sample rate, channel and bitrate lists plus VBR and
 * Quality switches, and a VBR/Quality box with minimum and maximum bitrate lists and a quality
 * up-down from 0 to 1000. updateEnabled makes the two switches mutually exclusive and enables the
 * bitrate limits only with VBR and the quality only with Quality. An event filter on the quality
 * spin box and its field turns every typed non-digit into a Backspace. load and save copy all
 * eight controls to their keys.
 */
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"
#include "settings/ValueLists.h"

namespace varnel::gui {

OggPage::OggPage(QWidget* parent) : SettingsPage("gb_ogg", "Set OGG Format", parent) {
    auto* general = new QGroupBox("General", this);
    auto* grid = new QGridLayout(general);
    frequency_ = makeList("cb_ogg_fre", toStringList(kSampleRateTexts), general);
    channel_ = makeList("cb_ogg_channel", toStringList(kChannelTexts), general);
    bitrate_ = makeList("cb_ogg_bitrate", toStringList(kBitrateTexts), general);
    vbr_ = makeCheck("ck_oggvbr", "VBR", general);
    qualityOn_ = makeCheck("ck_oggquality", "Quality", general);
    addRow(grid, "Frequency: ", frequency_);
    addRow(grid, "Channel: ", channel_);
    addRow(grid, "Bitrate: ", bitrate_);
    // The switches go in column 3, to the right of the stretching column 2, beside the frequency
    // and channel rows.
    grid->addWidget(vbr_, 0, 3);
    grid->addWidget(qualityOn_, 1, 3);
    grid->setColumnStretch(2, 1);

    auto* modes = new QGroupBox("VBR/Quality:", this);
    auto* modeGrid = new QGridLayout(modes);
    minBitrate_ = makeList("cb_ogg_minbit", toStringList(kBitrateTexts), modes);
    maxBitrate_ = makeList("cb_ogg_maxbit", toStringList(kBitrateTexts), modes);
    // The field holds at most 1000, so a fifth digit never fits; what is typed
    // is the value saved.
    quality_ = makeUpDown("ud_ogg_quality", "edt_ogg_quality", 0, 1000, modes);
    fieldOf(quality_)->setMaxLength(5);
    // Widens the up-down so that the four digits of 1000 show in full.
    quality_->setMinimumWidth(80);
    addRow(modeGrid, "Min Bitrate: ", minBitrate_);
    addRow(modeGrid, "Max Bitrate: ", maxBitrate_);
    addRow(modeGrid, "Quality: ", quality_);
    modeGrid->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(modes);
    layout->addStretch();

    // Installed on both the spin box and its inner field, so a key press reaching either one
    // passes through eventFilter.
    quality_->installEventFilter(this);
    fieldOf(quality_)->installEventFilter(this);
    connect(vbr_, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(qualityOn_, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    updateEnabled();
}

// Any typed character but a digit acts as Backspace: it deletes the character
// before the caret, and Backspace itself still works.
bool OggPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys with no text or with non-printable text, such as the arrows, Delete, Tab and
        // Backspace itself, do not count as typed and pass on unchanged.
        const bool typed = !text.isEmpty() && text[0].isPrint();
        // Example: '-' or 'a' is typed but is not a digit, so it is replaced. Text of more than
        // one character also counts as a non-digit, even if it contains only digits.
        if (typed && !(text.size() == 1 && text[0] >= u'0' && text[0] <= u'9')) {
            QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier,
                                QStringLiteral("\b"));
            // The Backspace always goes to the field, whichever of the two watched objects
            // received the key, and returning true drops the original key.
            QApplication::sendEvent(fieldOf(quality_), &backspace);
            return true;
        }
    }
    // Every other event, including digit keys, goes on to the base filter and reaches the field as
    // usual.
    return SettingsPage::eventFilter(watched, event);
}

void OggPage::updateEnabled() {
    const bool vbr = vbr_->isChecked();
    const bool quality = qualityOn_->isChecked();
    // As with the MP3 presets, a hand-edited file with both on leaves both free.
    qualityOn_->setEnabled(!vbr || quality);
    vbr_->setEnabled(!quality || vbr);
    // Example: with VBR on and Quality off, the bitrate limits are enabled, the quality field is
    // disabled, and the Quality switch is disabled.
    minBitrate_->setEnabled(vbr);
    maxBitrate_->setEnabled(vbr);
    quality_->setEnabled(quality);
    fieldOf(quality_)->setEnabled(quality);
}

void OggPage::load(const SettingsStore& settings, const FadeSettings&) {
    setListIndex(channel_, settings.read(keys::kOggChannel));
    setListIndex(frequency_, settings.read(keys::kOggFrequency));
    setListIndex(bitrate_, settings.read(keys::kOggBitrate));
    setListIndex(maxBitrate_, settings.read(keys::kOggMaxBitrate));
    setListIndex(minBitrate_, settings.read(keys::kOggMinBitrate));
    quality_->setValue(settings.read(keys::kOggQuality));
    vbr_->setChecked(settings.read(keys::kOggVbr));
    qualityOn_->setChecked(settings.read(keys::kOggQualityMode));
    // Needed because setChecked does not emit toggled when a loaded state equals the current one.
    updateEnabled();
}

void OggPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kOggChannel, channel_->currentIndex());
    batch.write(keys::kOggFrequency, frequency_->currentIndex());
    batch.write(keys::kOggBitrate, bitrate_->currentIndex());
    batch.write(keys::kOggMaxBitrate, maxBitrate_->currentIndex());
    batch.write(keys::kOggMinBitrate, minBitrate_->currentIndex());
    // The quality is saved as its whole-number value from 0 to 1000, not as a list index.
    batch.write(keys::kOggQuality, quality_->value());
    batch.write(keys::kOggVbr, vbr_->isChecked());
    batch.write(keys::kOggQualityMode, qualityOn_->isChecked());
}

}  // namespace varnel::gui
