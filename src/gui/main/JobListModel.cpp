/*
 * Presents a JobList as a Qt table model. The model registers as the list's listener in its
 * constructor and unregisters in its destructor. Listener calls come after the list has already
 * changed, so shownRows_ keeps the count the view knows and updates it only between the begin and
 * end calls. Cells are read from the JobRow strings directly, while the Output column comes from a
 * namer function set from outside.
 */
#include "main/JobListModel.h"

#include <QColor>

#include "joblist/JobTexts.h"

namespace varnel::gui {
namespace {

struct ColumnInfo {
    const char* header;
    int width;
};

// The order must match the Column enum: headerText and initialWidth index this array by column
// number.
constexpr ColumnInfo kColumns[] = {
    {"File Title", 112}, {"File Path", 122}, {"Time", 68},     {"Size", 68},
    {"Status", 70},      {"Output", 200},    {"Loudness", 80},
};

}  // namespace

JobListModel::JobListModel(JobList& jobs, QObject* parent)
    : QAbstractTableModel(parent), jobs_(jobs), shownRows_(jobs.count()) {
    jobs_.setListener(this);
}

JobListModel::~JobListModel() {
    jobs_.setListener(nullptr);
}

const char* JobListModel::headerText(int column) {
    return column >= 0 && column < ColumnCount ? kColumns[column].header : "";
}

int JobListModel::initialWidth(int column) {
    return column >= 0 && column < ColumnCount ? kColumns[column].width : 0;
}

int JobListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shownRows_;
}

int JobListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JobListModel::data(const QModelIndex& index, int role) const {
    // Checked against the list's own count, since after a removal the list can be shorter than
    // shownRows_ until rowsRemoved runs.
    if (!index.isValid() || index.row() >= jobs_.count()) {
        return {};
    }
    const JobRow& row = jobs_.row(index.row());
    switch (role) {
        case Qt::DisplayRole:
        // Tooltips show the same text as the cell.
        case Qt::ToolTipRole:
            switch (index.column()) {
                case TitleColumn:
                    return QString::fromStdString(row.caption);
                case PathColumn:
                    return QString::fromStdString(row.path);
                case TimeColumn:
                    return QString::fromStdString(row.time);
                case SizeColumn:
                    return QString::fromStdString(row.size);
                case StatusColumn:
                    return QString::fromStdString(row.status);
                case OutputColumn:
                    // Without a namer, the Output column stays empty.
                    return outputNamer_ ? outputNamer_(index.row()) : QString();
                case LoudnessColumn:
                    return row.loudness ? loudnessText(*row.loudness) : QString();
            }
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == LoudnessColumn) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        case Qt::ForegroundRole:
            // Any non-empty status that is not one of the known working or finished words counts
            // as a failure and is drawn in red.
            if (index.column() == StatusColumn && row.status != kStatusUnconvert &&
                row.status != kStatusConverting && row.status != kStatusMeasuring &&
                row.status != kStatusFinish && row.status != kStatusStopped &&
                row.status != kStatusSkipped && !row.status.empty()) {
                return QColor(0xb0, 0x20, 0x20);  // a failed row stands out
            }
            return {};
        default:
            return {};
    }
}

QString JobListModel::loudnessText(float lufs) {
    // One decimal place: -9.84 becomes "-9.8 LUFS".
    return QString::number(static_cast<double>(lufs), 'f', 1) + QStringLiteral(" LUFS");
}

void JobListModel::refreshOutputs() {
    // With no rows, index(-1, ...) would be invalid, so nothing is emitted.
    if (shownRows_ > 0) {
        emit dataChanged(index(0, OutputColumn), index(shownRows_ - 1, OutputColumn));
    }
}

QVariant JobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return QString::fromLatin1(headerText(section));
    }
    return {};
}

Qt::ItemFlags JobListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void JobListModel::rowsInserted(int first, int count) {
    beginInsertRows({}, first, first + count - 1);
    shownRows_ += count;
    endInsertRows();
}

void JobListModel::rowsRemoved(int first, int count) {
    // A zero or negative count would give beginRemoveRows a last row before its first, so it is
    // ignored.
    if (count <= 0) {
        return;
    }
    beginRemoveRows({}, first, first + count - 1);
    shownRows_ -= count;
    endRemoveRows();
}

void JobListModel::rowChanged(int row) {
    rowsChanged(row, 1);
}

void JobListModel::rowsChanged(int first, int count) {
    // The range is checked against the rows the view knows. For example, first 3 with count 2 when
    // shownRows_ is 4 is dropped.
    if (count <= 0 || first < 0 || first + count > shownRows_) {
        return;
    }
    emit dataChanged(index(first, 0), index(first + count - 1, ColumnCount - 1));
    // Only the first row of the range is reported, with its status read from the list.
    emit statusChanged(first, QString::fromStdString(jobs_.row(first).status));
}

}  // namespace varnel::gui
