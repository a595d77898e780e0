// How a run of the window begins and ends: which rows it takes when some
// were converted already, and what the user is told at its end.
#include <QStringList>

#include "convert/BatchConverter.h"
#include "dialogs/UserDialogs.h"
#include "joblist/JobListKeeper.h"
#include "joblist/JobTexts.h"
#include "main/Tfm_main.h"

namespace varnel::gui {

bool Tfm_main::chooseRowsToConvert() {
    JobList& jobs = session_->jobs();
    // A kept row whose file is back is converted like the others.
    recheckMissingRows(jobs);
    int finished = 0;
    int missing = 0;
    for (int row = 0; row < jobs.count(); ++row) {
        finished += jobs.row(row).status == kStatusFinish;
        missing += jobs.row(row).status == kStatusMissing;
    }
    BatchConverter& converter = session_->converter();
    converter.setSkipFinished(false);
    if (missing > 0 && missing == jobs.count()) {
        dialogs_.information(this, missing == 1
                                       ? QStringLiteral("The file of the list is missing: "
                                                        "there is nothing to convert.")
                                       : QStringLiteral("All %1 files of the list are missing: "
                                                        "there is nothing to convert.")
                                             .arg(missing));
        return false;
    }
    if (finished == 0) {
        return true;
    }
    // Missing rows are passed by either way, so they are not counted.
    const int listed = jobs.count() - missing;
    const int others = listed - finished;
    const QString again = QStringLiteral(
        "Converting them again writes new files beside the first ones "
        "(numbered: Song_1.mp3).");
    QString text;
    if (others > 0) {
        text = QStringLiteral(
                   "%1 of the %2 files %3 converted already.\nConvert only the %4, "
                   "or all of them again?\n%5")
                   .arg(finished)
                   .arg(listed)
                   .arg(finished == 1 ? QStringLiteral("was") : QStringLiteral("were"),
                        others == 1 ? QStringLiteral("other one")
                                    : QStringLiteral("other %1").arg(others),
                        again);
    } else if (finished == 1) {
        text = QStringLiteral("The file was converted already.\nConvert it again?\n") + again;
    } else {
        text = QStringLiteral("All %1 files were converted already.\nConvert them again?\n%2")
                   .arg(finished)
                   .arg(again);
    }
    switch (dialogs_.askReconvert(this, text, others > 0)) {
        case UserDialogs::Reconvert::Others:
            converter.setSkipFinished(true);
            return others > 0;
        case UserDialogs::Reconvert::All:
            return true;
        case UserDialogs::Reconvert::Cancel:
            break;
    }
    return false;
}

void Tfm_main::reportRunEnd(bool keepGoing, const QString& error) {
    // A window closed during the run has no one left to tell.
    if (!isVisible()) {
        return;
    }
    const RunSummary& summary = session_->converter().summary();
    const QString headline = QString::fromStdString(summary.headline());
    if (!isActiveWindow() && notifyDesktop) {
        // A run that never reached a row has only its error to tell.
        notifyDesktop(summary.rows > 0 || error.isEmpty()
                          ? headline
                          : QString(error).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    }
    if (!error.isEmpty()) {
        // The run ended at a failed row, or at an error outside the rows.
        showError(error);
        return;
    }
    if (!keepGoing) {
        return;
    }
    // The first few failures are in the box itself, every one under its details.
    constexpr std::size_t kShownFailures = 5;
    QStringList shown;
    QStringList all;
    for (const RowFailure& failure : summary.failures) {
        const QString line = QString::fromStdString(failure.text());
        all << line;
        if (static_cast<std::size_t>(shown.size()) < kShownFailures) {
            shown << line;
        }
    }
    QString text = headline + QLatin1Char('.');
    if (!shown.isEmpty()) {
        text += QStringLiteral("\n\nFailed:\n") + shown.join(QLatin1Char('\n'));
        if (all.size() > shown.size()) {
            text += QStringLiteral("\n… and %1 more (Show Details)").arg(all.size() - shown.size());
        }
    }
    if (dialogs_.runEnded(this, text, all.size() > shown.size() ? all.join('\n') : QString(),
                          !all.isEmpty())) {
        OpenOutputFolder();
    }
}

}  // namespace varnel::gui
