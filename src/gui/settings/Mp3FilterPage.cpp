/*
 * Builds the highpass and lowpass filter page. Each filter has a switch, a frequency in Hz and a
 * width in Hz, framed in its own box, and load and save copy the two switches and four numbers to
 * their keys. updateEnabled enables a filter's frequency, width and width caption only while that
 * filter's switch is on. It runs from the constructor, from every toggle and at the end of load,
 * so the enabled states follow the switches on all three paths.
 */
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"

namespace varnel::gui {
namespace {

// Every Hz field has the range 0 to kFilterHzMax, and QSpinBox clamps any value given to it,
// loaded ones included, into that range.
QSpinBox* makeHzField(const QString& name, int value, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(name);
    field->setRange(0, keys::kFilterHzMax);
    field->setValue(value);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumWidth(80);
    return field;
}

// One filter: its switch beside its frequency, the width under them.
QGroupBox* filterGroup(const QString& title, QCheckBox* on, QSpinBox* frequency, QLabel* caption,
                       QSpinBox* width, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(group);
    grid->addWidget(on, 0, 0);
    grid->addWidget(frequency, 0, 1);
    grid->addWidget(caption, 1, 0);
    grid->addWidget(width, 1, 1);
    grid->setColumnStretch(2, 1);
    return group;
}

}  // namespace

Mp3FilterPage::Mp3FilterPage(QWidget* parent)
    : SettingsPage("gb_filter", "Set MP3 Filter", parent) {
    highOn_ = makeCheck("chHFilt", "Highpass filtering frequency (in Hz):", this);
    // These starting values are shown only until load sets the fields from the keys.
    highFrequency_ = makeHzField("udHFiltF", 30, this);
    highWidthCaption_ = new QLabel("Width of Highpass filter (in Hz):", this);
    highWidth_ = makeHzField("udHFiltW", 5, this);
    lowOn_ = makeCheck("chLFilt", "Lowpass filtering frequency (in Hz):", this);
    lowFrequency_ = makeHzField("udLFiltF", 15160, this);
    lowWidthCaption_ = new QLabel("Width of Lowpass filter (in Hz):", this);
    lowWidth_ = makeHzField("udLFiltW", 750, this);

    auto* layout = new QVBoxLayout(this);
    QGroupBox* high = filterGroup("HighPass Filter", highOn_, highFrequency_, highWidthCaption_,
                                  highWidth_, this);
    QGroupBox* low =
        filterGroup("LowPass Filter", lowOn_, lowFrequency_, lowWidthCaption_, lowWidth_, this);
    // The number fields of both groups line up.
    int captions = 0;
    // Finds the widest natural caption width of the four. Example: for captions of 180, 190, 200
    // and 210 pixels, both grids reserve at least 210 for column 0, so their number fields start
    // at the same x in both boxes.
    for (QWidget* caption :
         std::initializer_list<QWidget*>{highOn_, highWidthCaption_, lowOn_, lowWidthCaption_}) {
        captions = std::max(captions, caption->sizeHint().width());
    }
    for (QGroupBox* group : {high, low}) {
        // The cast relies on filterGroup having given the group a QGridLayout.
        static_cast<QGridLayout*>(group->layout())->setColumnMinimumWidth(0, captions);
        layout->addWidget(group);
    }
    layout->addStretch();

    connect(highOn_, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(lowOn_, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    updateEnabled();
}

// Each filter's three dependent controls are enabled or disabled together from its own switch; the
// two filters never affect each other.
void Mp3FilterPage::updateEnabled() {
    for (QWidget* control :
         {static_cast<QWidget*>(highFrequency_), static_cast<QWidget*>(highWidth_),
          static_cast<QWidget*>(highWidthCaption_)}) {
        control->setEnabled(highOn_->isChecked());
    }
    for (QWidget* control : {static_cast<QWidget*>(lowFrequency_), static_cast<QWidget*>(lowWidth_),
                             static_cast<QWidget*>(lowWidthCaption_)}) {
        control->setEnabled(lowOn_->isChecked());
    }
}

void Mp3FilterPage::load(const SettingsStore& settings, const FadeSettings&) {
    highOn_->setChecked(settings.read(keys::kHighpassOn));
    lowOn_->setChecked(settings.read(keys::kLowpassOn));
    highFrequency_->setValue(settings.read(keys::kHighpassFrequency));
    highWidth_->setValue(settings.read(keys::kHighpassWidth));
    lowFrequency_->setValue(settings.read(keys::kLowpassFrequency));
    lowWidth_->setValue(settings.read(keys::kLowpassWidth));
    // setChecked emits toggled only when the state changes, so a loaded value equal to the current
    // one would not update the enabled states without this call.
    updateEnabled();
}

void Mp3FilterPage::save(SettingsBatch& batch, FadeSettings&) const {
    batch.write(keys::kHighpassOn, highOn_->isChecked());
    batch.write(keys::kLowpassOn, lowOn_->isChecked());
    batch.write(keys::kHighpassFrequency, highFrequency_->value());
    batch.write(keys::kHighpassWidth, highWidth_->value());
    batch.write(keys::kLowpassFrequency, lowFrequency_->value());
    batch.write(keys::kLowpassWidth, lowWidth_->value());
}

}  // namespace varnel::gui
