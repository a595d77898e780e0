#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <string_view>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace varnel::gui {

// The small building blocks of the settings pages. Each control is named after
// the key it holds, so tests and the pages find it by that name.

QStringList toStringList(const auto& texts) {
    QStringList list;
    for (const std::string_view text : texts) {
        list << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    return list;
}

QComboBox* makeList(const QString& name, const QStringList& items, QWidget* parent);
QCheckBox* makeCheck(const QString& name, const QString& text, QWidget* parent);

// The list shows the item at a stored index; an index outside the list leaves
// it without a selection, which saves as -1.
void setListIndex(QComboBox* list, int index);

// A number with up and down arrows; its text field carries its own name so
// that it can be found and enabled with it. Values outside the range show as
// the nearest end of it.
QSpinBox* makeUpDown(const QString& upDownName, const QString& fieldName, int min, int max,
                     QWidget* parent);
QLineEdit* fieldOf(QSpinBox* upDown);

// A few lines that tell what a page's settings do: they wrap to the width the
// other pages give the dialog, and the page is as tall as they need.
QLabel* makeNote(const QString& text, QWidget* parent);

// Adds "caption" and a control as one row of a two-column form grid.
QLabel* addRow(QGridLayout* grid, const QString& caption, QWidget* control);

// A titled group of radio buttons in columns, chosen by index.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& name, const QString& title, const QStringList& items, int columns,
               QWidget* parent);

    // -1 when no item is chosen.
    int index() const;
    // An index above the last item chooses the last; a negative one chooses none.
    void setIndex(int index);
    int count() const;

signals:
    // The chosen item changed, by the user or the program.
    void indexChanged(int index);

private:
    QButtonGroup buttons_;
};

}  // namespace varnel::gui
