// The job list kept across restarts: the window drives the core's keeper
// with a timer and tells it of every change the list's model shows.
#include <QTimer>
#include <chrono>

#include "joblist/JobListKeeper.h"
#include "main/JobListModel.h"
#include "main/Tfm_main.h"
#include "settings/SettingsKeys.h"

namespace varnel::gui {

void Tfm_main::buildListKeeping() {
    keeper_ = std::make_unique<JobListKeeper>(session_->jobs(), JobListKeeper::defaultFile());
    keepTimer_ = new QTimer(this);
    keepTimer_->setObjectName("keepTimer");
    keepTimer_->setSingleShot(true);
    connect(keepTimer_, &QTimer::timeout, this, &Tfm_main::keepList);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &Tfm_main::listChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &Tfm_main::listChanged);
    connect(model_, &QAbstractItemModel::rowsMoved, this, &Tfm_main::listChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, &Tfm_main::listChanged);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &Tfm_main::listChanged);
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // The Output column follows the naming, not the list.
                if (from.column() != JobListModel::OutputColumn ||
                    to.column() != JobListModel::OutputColumn) {
                    listChanged();
                }
            });
}

void Tfm_main::restoreList() {
    applyRememberList();
    restoringList_ = true;
    std::optional<std::string> problem;
    try {
        problem = keeper_->restore();
    } catch (const std::exception& e) {
        problem = e.what();
    }
    restoringList_ = false;
    if (problem) {
        showError(QString::fromStdString(*problem));
    }
}

void Tfm_main::applyRememberList() {
    try {
        const bool remember = session_->settings().read(keys::kRememberList);
        keeper_->setEnabled(remember);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    }
    if (keeper_->enabled()) {
        scheduleKeeping();
    } else {
        keepTimer_->stop();
    }
}

void Tfm_main::listChanged() {
    if (restoringList_) {
        return;
    }
    keeper_->changed();
    scheduleKeeping();
}

void Tfm_main::scheduleKeeping() {
    if (keepTimer_->isActive()) {
        return;
    }
    if (const auto due = keeper_->dueIn(JobListKeeper::Clock::now())) {
        keepTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(*due));
    }
}

void Tfm_main::keepList() {
    // Rows come in batches while files are added; writing a long list after
    // each would hold the window up each second. The add's rows are written
    // when it ends.
    if (adding_ > 0) {
        return;
    }
    try {
        keeper_->tick(JobListKeeper::Clock::now());
        keepError_.clear();
    } catch (const std::exception& e) {
        // Told once, and after the batch when one runs; tried again a
        // second later while the list waits to be written.
        const QString text = QString::fromUtf8(e.what());
        if (text != keepError_) {
            keepError_ = text;
            warn(e.what());
        }
    }
    scheduleKeeping();
}

}  // namespace varnel::gui
