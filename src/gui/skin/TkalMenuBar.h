#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include <QMenu>

namespace varnel::skin {

class TkalForm;
class TkalMainMenu;

// The menu bar of a skinned window: one flat button per top-level item of
// the frame's main menu, under the title bar.
class TkalMenuBar : public QWidget {
    Q_OBJECT
public:
    TkalMenuBar(TkalForm* frame, TkalMainMenu* menu);

    // Reads the menu's items again.
    void rebuild();
    int count() const { return static_cast<int>(items_.size()); }
    QRect itemRect(int index) const;
    QString itemText(int index) const;
    int itemAt(const QPoint& pos) const;
    // Opens item `index`'s menu under it.
    void openMenu(int index);
    // The item whose menu is open, or -1.
    int openIndex() const { return open_; }
    int hotIndex() const { return hot_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QString title;
        QPointer<QMenu> menu;
        QRect rect;
    };
    QFont barFont() const;

    TkalForm* frame_;
    QPointer<TkalMainMenu> menu_;
    std::vector<Item> items_;
    int hot_ = -1;
    int open_ = -1;
};

}  // namespace varnel::skin
