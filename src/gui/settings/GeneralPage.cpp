/*
 * Builds the General settings page, with fade, conversion and output-name groups, and moves its
 * values between the stored settings and the controls. load fills the controls from the store and
 * from the fade settings the caller passes in. save writes the same values back, into a settings
 * batch and into that fade struct. In the fade time lists, the entry's index is the length in
 * seconds minus one. The name pattern is parsed again on every edit, and its error is shown under
 * the box.
 */
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/Error.h"
#include "convert/NamePattern.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsPages.h"
#include "settings/SettingsWidgets.h"
#include "settings/ValueLists.h"

namespace varnel::gui {

GeneralPage::GeneralPage(QWidget* parent) : SettingsPage("gb_cdgeneral", "Set General", parent) {
    auto* group = new QGroupBox("Fade Settings", this);
    auto* grid = new QGridLayout(group);
    fadeIn_ = makeCheck("cb_fadein", "Enable Fade In Time Length", group);
    // Both fade lists use the same texts, so one index-to-seconds rule serves both.
    fadeInTime_ = makeList("cb_fadeintime", toStringList(kFadeTimeTexts), group);
    fadeOut_ = makeCheck("cb_fadeout", "Enable Fade Out Time Length", group);
    fadeOutTime_ = makeList("cb_fadeouttime", toStringList(kFadeTimeTexts), group);
    grid->addWidget(fadeIn_, 0, 0);
    grid->addWidget(fadeInTime_, 0, 1);
    grid->addWidget(fadeOut_, 1, 0);
    grid->addWidget(fadeOutTime_, 1, 1);
    // The empty third column takes the spare width, so the checks and lists keep their natural
    // size on the left.
    grid->setColumnStretch(2, 1);

    auto* batch = new QGroupBox("Conversion", this);
    auto* batchGrid = new QGridLayout(batch);
    jobs_ = new QSpinBox(batch);
    jobs_->setObjectName("se_jobs");
    // The spin box clamps to 1..kMaxJobs, so a value outside that range shows as the nearest end.
    jobs_->setRange(1, keys::kMaxJobs);
    jobs_->setToolTip("How many files are converted at once; 1 converts one after the other");
    auto* jobsLabel = new QLabel("Parallel conversions:", batch);
    jobsLabel->setBuddy(jobs_);
    batchGrid->addWidget(jobsLabel, 0, 0);
    batchGrid->addWidget(jobs_, 0, 1);
    batchGrid->setColumnStretch(2, 1);
    coverFiles_ = makeCheck("cb_coverfiles", "Cover picture from the folder", batch);
    coverFiles_->setToolTip(
        "A file without a picture of its own takes cover.jpg, folder.jpg or "
        "front.jpg (or .png) from its folder");
    // Spans all three columns so the long caption is not squeezed into the label column.
    batchGrid->addWidget(coverFiles_, 1, 0, 1, 3);
    keepGoing_ = makeCheck("cb_keepgoing", "Keep going past a file that fails", batch);
    keepGoing_->setToolTip(
        "A file that cannot be converted is marked Failed and the others are converted; "
        "the end of the run tells which failed and why");
    batchGrid->addWidget(keepGoing_, 2, 0, 1, 3);
    rememberList_ = makeCheck("cb_rememberlist", "Keep the job list for the next start", batch);
    rememberList_->setToolTip(
        "The files of the list, their status and edited tags are there again when the "
        "program starts next");
    batchGrid->addWidget(rememberList_, 3, 0, 1, 3);

    auto* names = new QGroupBox("Output Names", this);
    auto* namesGrid = new QGridLayout(names);
    namePattern_ = new QLineEdit(names);
    namePattern_->setObjectName("edt_namepattern");
    namePattern_->setToolTip(
        "Fields: {title} {artist} {album} {albumartist} {year} {genre} {track} {disc} "
        "{filename} {folder}; {track:02} pads, {albumartist|artist} takes the first one "
        "that is set, / makes folders");
    auto* patternLabel = new QLabel("Name pattern:", names);
    patternLabel->setBuddy(namePattern_);
    namePatternError_ = new QLabel(names);
    namePatternError_->setObjectName("lab_namepattern");
    namePatternError_->setWordWrap(true);
    // save stores the index of these entries under kExisting, so their order is what the stored
    // number means.
    existing_ =
        makeList("cb_existing",
                 QStringList{"Use a new name", "Skip the file", "Replace an older output"}, names);
    auto* existingLabel = new QLabel("Name taken:", names);
    existingLabel->setBuddy(existing_);
    namesGrid->addWidget(patternLabel, 0, 0);
    namesGrid->addWidget(namePattern_, 0, 1);
    namesGrid->addWidget(namePatternError_, 1, 0, 1, 2);
    namesGrid->addWidget(existingLabel, 2, 0);
    namesGrid->addWidget(existing_, 2, 1);
    // load's setText also fires this, so the error label matches the loaded pattern from the
    // start.
    connect(namePattern_, &QLineEdit::textChanged, this, [this] { checkNamePattern(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(batch);
    layout->addWidget(names);
    layout->addStretch();
}

void GeneralPage::load(const SettingsStore& settings, const FadeSettings& fades) {
    const int jobs = settings.readInRange(keys::kJobs);
    // A stored count of zero or less shows as what processorCount() returns, and the next save
    // writes that number. For example, 0 shows as 8 when the call returns 8.
    jobs_->setValue(jobs > 0 ? jobs : processorCount());
    coverFiles_->setChecked(settings.read(keys::kCoverFiles));
    keepGoing_->setChecked(settings.read(keys::kKeepGoing));
    rememberList_->setChecked(settings.read(keys::kRememberList));
    namePattern_->setText(QString::fromStdString(settings.read(keys::kNamePattern)));
    setListIndex(existing_, settings.readInRange(keys::kExisting));
    fadeIn_->setChecked(fades.fadeIn);
    fadeOut_->setChecked(fades.fadeOut);
    // The first entry stands for 1 second: a stored 3 selects index 2.
    setListIndex(fadeInTime_, fades.fadeInSeconds - 1);
    setListIndex(fadeOutTime_, fades.fadeOutSeconds - 1);
}

// Only the stored keys go into the batch; the fade values go back through the struct the caller
// passed.
void GeneralPage::save(SettingsBatch& batch, FadeSettings& fades) const {
    batch.write(keys::kJobs, jobs_->value());
    batch.write(keys::kCoverFiles, coverFiles_->isChecked());
    batch.write(keys::kKeepGoing, keepGoing_->isChecked());
    batch.write(keys::kRememberList, rememberList_->isChecked());
    batch.write(keys::kNamePattern, namePattern_->text().toStdString());
    batch.write(keys::kExisting, existing_->currentIndex());
    fades.fadeIn = fadeIn_->isChecked();
    fades.fadeOut = fadeOut_->isChecked();
    // A list without a selection gives 0 seconds.
    fades.fadeInSeconds = fadeInTime_->currentIndex() + 1;
    fades.fadeOutSeconds = fadeOutTime_->currentIndex() + 1;
}

// Parsing is the check. The NamePattern constructor throws Error for a pattern it cannot use, and
// that message is shown; a pattern that parses clears the label.
void GeneralPage::checkNamePattern() {
    try {
        NamePattern pattern(namePattern_->text().toStdString());
        namePatternError_->clear();
    } catch (const Error& e) {
        namePatternError_->setText(QString::fromStdString(e.what()));
    }
}

}  // namespace varnel::gui
