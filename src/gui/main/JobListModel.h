#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "joblist/JobList.h"

namespace varnel::gui {

// The job list as a table for the list view: "File Title", "File Path",
// "Time", "Size", "Status", "Output", the name a row's output will get, and
// "Loudness", measured on the row's output.
// It only shows the core list; every change comes from the list itself.
class JobListModel : public QAbstractTableModel, private JobListListener {
    Q_OBJECT
public:
    enum Column {
        TitleColumn,
        PathColumn,
        TimeColumn,
        SizeColumn,
        StatusColumn,
        OutputColumn,
        LoudnessColumn,
        ColumnCount
    };

    explicit JobListModel(JobList& jobs, QObject* parent = nullptr);
    ~JobListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The header texts and initial widths of the columns.
    static const char* headerText(int column);
    static int initialWidth(int column);

    // What the Loudness column shows for a value: "-9.8 LUFS".
    static QString loudnessText(float lufs);

    // What the Output column shows for a row.
    void setOutputNamer(std::function<QString(int row)> namer) { outputNamer_ = std::move(namer); }
    // The names changed (pattern, format or folder): the column is drawn again.
    void refreshOutputs();

signals:
    // A row's status word changed (the batch moved on); for rows changed at
    // once, told for the first of them.
    void statusChanged(int row, const QString& status);

private:
    void rowsInserted(int first, int count) override;
    void rowsRemoved(int first, int count) override;
    void rowChanged(int row) override;
    void rowsChanged(int first, int count) override;

    JobList& jobs_;
    std::function<QString(int row)> outputNamer_;
    // The list tells after the fact; the view sees rows only between the
    // model's begin and end calls.
    int shownRows_ = 0;
};

}  // namespace varnel::gui
