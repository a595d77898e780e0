/*
 * Builds the Loudness settings page, which sets ReplayGain tag measuring and normalising to a
 * target loudness under a peak ceiling. Any change to the tags list or the normalise check reruns
 * updateEnabled, which greys out whatever cannot take effect. The target list keeps its LUFS
 * number as item data rather than as the index. showTarget appends one extra entry for a stored
 * target that is not listed. The ceiling is stored in tenths of a dB and shown in dB, so load
 * divides by kTenths and save multiplies and rounds.
 */
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

#include "settings/SettingsKeys.h"
#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"

namespace varnel::gui {
namespace {

// A target's LUFS number, which becomes the list entry's item data, and the text the entry shows.
struct Target {
    int lufs;
    const char* text;
};

// The loudness people bring music to, and where each is used.
constexpr Target kTargets[] = {
    {-14, "-14 LUFS (streaming)"},
    {-16, "-16 LUFS"},
    {-18, "-18 LUFS (ReplayGain)"},
    {-23, "-23 LUFS (broadcast)"},
};
// The number of fixed entries; showTarget treats any entry after these as the extra one for an
// unlisted value.
constexpr int kListedTargets = static_cast<int>(std::size(kTargets));

// The ceiling is stored in tenths of a dB.
constexpr double kTenths = 10.0;

}  // namespace

LoudnessPage::LoudnessPage(QWidget* parent) : SettingsPage("gb_loudness", "Set Loudness", parent) {
    auto* measuring = new QGroupBox("Measuring", this);
    auto* measuringGrid = new QGridLayout(measuring);
    measuringGrid->setColumnStretch(2, 1);
    tags_ = makeList("cb_loudness_tags", {"Off", "Track", "Track and album"}, measuring);
    peak_ = makeList("cb_loudness_peak", {"True peak, slower", "Sample peak, faster"}, measuring);
    addRow(measuringGrid, "ReplayGain tags: ", tags_);
    peakCaption_ = addRow(measuringGrid, "Peak: ", peak_);

    auto* normalising = new QGroupBox("Normalise", this);
    auto* normaliseGrid = new QGridLayout(normalising);
    normaliseGrid->setColumnStretch(2, 1);
    normalise_ = makeCheck("ck_normalise", "Bring every output to one loudness", normalising);
    normaliseGrid->addWidget(normalise_, 0, 0, 1, 3);
    target_ = makeList("cb_normalise_target", {}, normalising);
    for (const Target& target : kTargets) {
        target_->addItem(QString::fromLatin1(target.text), target.lufs);
    }
    album_ =
        makeList("cb_normalise_album", {"Each track on its own", "Each album as one"}, normalising);
    ceiling_ = new QDoubleSpinBox(normalising);
    ceiling_->setObjectName("ud_loudness_ceiling");
    // The spin box's inner line edit gets its own object name, so it can also be found by name.
    ceiling_->findChild<QLineEdit*>()->setObjectName("edt_loudness_ceiling");
    // The stored bounds are in tenths, so dividing gives the range in dB: a bound of -20 becomes
    // -2.0 dB.
    ceiling_->setRange(keys::kLoudnessCeiling.min / kTenths, keys::kLoudnessCeiling.max / kTenths);
    ceiling_->setDecimals(1);
    ceiling_->setSingleStep(0.1);
    ceiling_->setSuffix(" dB");
    ceiling_->setAlignment(Qt::AlignRight);
    ceiling_->setMinimumWidth(100);
    // The captions are kept so that updateEnabled greys them out together with their controls.
    normaliseCaptions_ = {addRow(normaliseGrid, "Target: ", target_),
                          addRow(normaliseGrid, "Gain: ", album_),
                          addRow(normaliseGrid, "Peak ceiling: ", ceiling_)};

    QLabel* note = makeNote(
        "ReplayGain tags tell players how far to turn each song up or down; the sound is left "
        "as it is. Normalising changes the sound: each output, or each album, gets one gain "
        "that brings it to the target, its peaks held under the ceiling. Sources are then "
        "read twice, once to measure them.",
        this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(measuring);
    layout->addWidget(normalising);
    layout->addWidget(note);
    layout->addStretch();

    // The call after these connections sets the enabled state before any load.
    connect(tags_, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    connect(normalise_, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    updateEnabled();
}

void LoudnessPage::updateEnabled() {
    const bool normalising = normalise_->isChecked();
    // The peak is measured for the tags and for the ceiling.
    const bool measuring = tags_->currentIndex() > 0 || normalising;
    // Index 0 of the tags list is Off. With tags Off and normalising on, the peak choice is still
    // enabled.
    peak_->setEnabled(measuring);
    peakCaption_->setEnabled(measuring);
    for (QWidget* control : {static_cast<QWidget*>(target_), static_cast<QWidget*>(album_),
                             static_cast<QWidget*>(ceiling_)}) {
        control->setEnabled(normalising);
    }
    for (QLabel* caption : normaliseCaptions_) {
        caption->setEnabled(normalising);
    }
}

void LoudnessPage::showTarget(int lufs) {
    // A target typed into the file, none of the listed ones, shows as itself.
    while (target_->count() > kListedTargets) {
        // Drops the extra entry an earlier call left, so at most one unlisted target is ever in
        // the list.
        target_->removeItem(target_->count() - 1);
    }
    int index = target_->findData(lufs);
    // Matched by item data: a stored -18 selects the third entry, and a stored -20 appends "-20
    // LUFS" carrying -20.
    if (index < 0) {
        target_->addItem(QString::number(lufs) + " LUFS", lufs);
        index = target_->count() - 1;
    }
    target_->setCurrentIndex(index);
}

void LoudnessPage::load(const SettingsStore& settings, const FadeSettings&) {
    setListIndex(tags_, settings.readInRange(keys::kLoudnessTags));
    setListIndex(peak_, settings.readInRange(keys::kLoudnessPeak));
    normalise_->setChecked(settings.read(keys::kNormalise));
    showTarget(settings.readNearest(keys::kNormaliseTarget));
    // A set album flag selects the second entry, "Each album as one".
    setListIndex(album_, settings.read(keys::kNormaliseAlbum) ? 1 : 0);
    // Stored tenths become dB: a stored -10 shows as -1.0 dB.
    ceiling_->setValue(settings.readNearest(keys::kLoudnessCeiling) / kTenths);
    // Called again because toggled and currentIndexChanged fire only on a change, so a loaded
    // value equal to the current one recomputes nothing.
    updateEnabled();
}

void LoudnessPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kLoudnessTags, tags_->currentIndex());
    batch.write(keys::kLoudnessPeak, peak_->currentIndex());
    batch.write(keys::kNormalise, normalise_->isChecked());
    // Read from item data, so a listed entry and the extra entry both write the LUFS number they
    // carry.
    batch.write(keys::kNormaliseTarget, target_->currentData().toInt());
    batch.write(keys::kNormaliseAlbum, album_->currentIndex() == 1);
    // Rounded rather than truncated, so a spin value such as -0.99999 still becomes -10 and not
    // -9.
    batch.write(keys::kLoudnessCeiling, static_cast<int>(std::lround(ceiling_->value() * kTenths)));
}

}  // namespace varnel::gui
