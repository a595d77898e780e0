/*
 * A table view set up for the job list: whole rows selected, nothing edited in place, every row
 * the same fixed height, and the path column elided in the middle. Once a model is set, setModel
 * gives each column the model's initial width and widens Status and Loudness to fit their texts,
 * taking the extra Status width from Path. After that, setExtraWidth and makeRoomFor only move
 * width between Title and Path. lent_ records what an optional column took, so hiding it gives
 * back exactly that. Drags are accepted only when localPaths finds a local file, and drops and the
 * plain Delete key go out as signals.
 */
#include "main/JobListView.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QUrl>
#include <algorithm>

#include "joblist/JobTexts.h"
#include "main/JobListModel.h"

namespace varnel::gui {

// Keeps only URLs that map to a local file with a non-empty path, in the order the data lists
// them. Null data, or data without URLs, gives an empty list, which the drag handlers below treat
// as a refusal.
QStringList localPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

namespace {

// A long path keeps its start and its file name: the dots go in the middle.
class PathDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Runs after the base has filled the option from the index, so the elide mode set here
    // overrides the view's ElideRight for this one column.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

}  // namespace

JobListView::JobListView(QWidget* parent) : QTableView(parent) {
    // The delegate has the view as its parent, so the view deletes it.
    setItemDelegateForColumn(JobListModel::PathColumn, new PathDelegate(this));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->hide();
    // Every row as high as the next: the view never measures a row's contents,
    // which keeps a list of a whole library quick to scroll and to fill.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels over the font's line height: a font 17 px high gives rows of 23 px.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    setAcceptDrops(true);
    // Drops land on the viewport of the scroll area, so the viewport must accept them as well as
    // the view itself.
    viewport()->setAcceptDrops(true);
    // Rows can't be dragged out or moved. The drag handlers below decide which drops are taken.
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The header's own menu shows or hides the columns not everyone wants.
    horizontalHeader()->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Makes a checkable header action for an optional column. Actions start unchecked, so setModel
    // hides both of these columns, and toggling an action hides or shows its column and then lends
    // or returns width.
    const auto optional = [this](int column, const char* name) {
        auto* action = new QAction(QString::fromLatin1(JobListModel::headerText(column)), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        connect(action, &QAction::toggled, this, [this, column](bool shown) {
            setColumnHidden(column, !shown);
            // Comes after setColumnHidden because a hidden column reports a width of 0. Once the
            // column is shown again, columnWidth(column) is its real width and can be lent for.
            makeRoomFor(column, shown);
        });
        horizontalHeader()->addAction(action);
        return action;
    };
    showOutput_ = optional(JobListModel::OutputColumn, "act_showoutput");
    showLoudness_ = optional(JobListModel::LoudnessColumn, "act_showloudness");
}

void JobListView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    // The output names and loudness are there for whoever asks for them from
    // the header's menu.
    setColumnHidden(JobListModel::OutputColumn, !showOutput_->isChecked());
    setColumnHidden(JobListModel::LoudnessColumn, !showLoudness_->isChecked());
    // Each column starts at the model's initial width, replacing any widths left from an earlier
    // model.
    for (int column = 0; column < JobListModel::ColumnCount; ++column) {
        setColumnWidth(column, JobListModel::initialWidth(column));
    }
    // The status column shows its longest word whole in the list's font; the
    // path column, elided anyway, gives up the room.
    int longest = 0;
    // Measured in the view's own font, so a larger font widens Status instead of cutting off its
    // words.
    for (const char* word : {kStatusUnconvert, kStatusConverting, kStatusMeasuring, kStatusFinish,
                             kStatusStopped, kStatusFailed, kStatusSkipped}) {
        longest = std::max(longest, fontMetrics().horizontalAdvance(QString::fromLatin1(word)));
    }
    // Two focus-frame margins plus 8 px of slack. A word 70 px wide with 2 px margins needs 70 + 4
    // + 8 = 82.
    const int needed =
        longest + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    // A low loudness whole, in the same margins.
    const int loudness = JobListModel::LoudnessColumn;
    // The column only ever widens here: it keeps the larger of its initial width and the measured
    // text.
    setColumnWidth(
        loudness,
        std::max(columnWidth(loudness),
                 fontMetrics().horizontalAdvance(JobListModel::loudnessText(-88.8F)) +
                     2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8));
    const int status = JobListModel::StatusColumn;
    const int path = JobListModel::PathColumn;
    // Only a Status column that is too narrow grows, and the same pixels come off Path, which
    // stays at 40 px or more. Example: Status 60, needed 82, Path 300 gives Status 82 and Path
    // 278.
    if (needed > columnWidth(status)) {
        const int more = needed - columnWidth(status);
        setColumnWidth(status, needed);
        setColumnWidth(path, std::max(40, columnWidth(path) - more));
    }
}

void JobListView::setExtraWidth(int extra) {
    // The difference from the last call is applied, not the total. extraWidth_ is stored even when
    // no model is set.
    const int delta = extra - extraWidth_;
    extraWidth_ = extra;
    if (delta == 0 || model() == nullptr) {
        return;
    }
    // Only the change, so that a width the user gave a column stays.
    constexpr int kNarrowest = 40;
    const int title = JobListModel::TitleColumn;
    const int path = JobListModel::PathColumn;
    // Title gets the truncated half and Path the rest, so no pixel is lost on an odd delta: 7
    // gives Title 3 and Path 4, and -7 gives -3 and -4. Each column is kept at 40 px or more.
    setColumnWidth(title, std::max(kNarrowest, columnWidth(title) + delta / 2));
    setColumnWidth(path, std::max(kNarrowest, columnWidth(path) + delta - delta / 2));
}

void JobListView::makeRoomFor(int column, bool shown) {
    if (model() == nullptr) {
        return;
    }
    constexpr int kNarrowest = 40;
    const int title = JobListModel::TitleColumn;
    const int path = JobListModel::PathColumn;
    if (!shown) {
        // Hiding gives back the recorded amounts. A column with no record reads as {0, 0} through
        // operator[], gives nothing back, and its entry is then erased.
        const auto [fromTitle, fromPath] = lent_[column];
        setColumnWidth(title, columnWidth(title) + fromTitle);
        setColumnWidth(path, columnWidth(path) + fromPath);
        lent_.erase(column);
        return;
    }
    const int wanted = columnWidth(column);
    // Half of the wanted width comes from Title and the rest from Path, each capped so neither
    // drops below 40 px. Example: wanted 100, Title 120, Path 50 gives fromTitle 50, while
    // fromPath is clamped from 50 down to 10, so the column gains only 60 px.
    const int fromTitle = std::clamp(wanted / 2, 0, std::max(0, columnWidth(title) - kNarrowest));
    const int fromPath =
        std::clamp(wanted - fromTitle, 0, std::max(0, columnWidth(path) - kNarrowest));
    // Stored so that hiding returns these exact amounts, even if Title or Path were resized in
    // between.
    lent_[column] = {fromTitle, fromPath};
    setColumnWidth(title, columnWidth(title) - fromTitle);
    setColumnWidth(path, columnWidth(path) - fromPath);
}

QList<int> JobListView::selectedRowNumbers() const {
    QList<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    // selectedRows gives one index for each row whose columns are all selected, in selection
    // order. The sort puts them in list order.
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void JobListView::dragEnterEvent(QDragEnterEvent* event) {
    // dragMoveEvent repeats the same test, so the answer stays the same while the drag moves
    // across rows.
    if (!localPaths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void JobListView::dragMoveEvent(QDragMoveEvent* event) {
    if (!localPaths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void JobListView::dropEvent(QDropEvent* event) {
    const QStringList paths = localPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Only the paths go out; rows are added by whoever handles pathsDropped.
    emit pathsDropped(paths);
}

void JobListView::keyPressEvent(QKeyEvent* event) {
    // Only Delete with no modifier is taken here, and it doesn't reach the base view. Every other
    // key, Shift+Delete included, goes on to the table's own handling.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        emit deletePressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace varnel::gui
