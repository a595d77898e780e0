#pragma once

#include <QAction>
#include <QStringList>
#include <QTableView>
#include <map>

namespace varnel::gui {

// The list view of the job list: grid lines, whole rows selected, several at
// once, nothing edited in place. Files and folders dropped from a file
// manager and the Delete key are passed on as requests.
class JobListView : public QTableView {
    Q_OBJECT
public:
    explicit JobListView(QWidget* parent = nullptr);
    // Applies the column widths once a model is set.
    void setModel(QAbstractItemModel* model) override;

    // The list is `extra` pixels wider than its columns were made for (less
    // when negative): Title and Path share the difference, the other columns
    // keep their widths.
    void setExtraWidth(int extra);
    int extraWidth() const { return extraWidth_; }

    // The selected rows, in list order.
    QList<int> selectedRowNumbers() const;
    // Checked while the Output or the Loudness column is shown; the header's
    // own menu offers them.
    QAction* showOutputAction() const { return showOutput_; }
    QAction* showLoudnessAction() const { return showLoudness_; }

signals:
    void pathsDropped(const QStringList& paths);
    void deletePressed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // An optional column shown takes its room from Title and Path, so that it
    // is in sight without scrolling; hidden again, it gives the room back.
    void makeRoomFor(int column, bool shown);

    int extraWidth_ = 0;
    std::map<int, std::pair<int, int>> lent_;  // by column: what Title and Path gave
    QAction* showOutput_ = nullptr;
    QAction* showLoudness_ = nullptr;
};

// The local files and folders among dropped data, in order.
QStringList localPaths(const QMimeData* data);

}  // namespace varnel::gui
