/*
 * Factory helpers give each control an object name and shared setup. setListIndex and
 * RadioGroup::setIndex turn out-of-range indexes into a defined state. addRow appends a caption
 * and control row to a two-column grid. RadioGroup wraps a QButtonGroup of radio buttons laid out
 * column by column and reports the checked button as an index through index and indexChanged.
 */
#include "settings/SettingsWidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

namespace varnel::gui {

QComboBox* makeList(const QString& name, const QStringList& items, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    // The list's width follows its longest entry rather than a fixed size.
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

QCheckBox* makeCheck(const QString& name, const QString& text, QWidget* parent) {
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(name);
    return check;
}

void setListIndex(QComboBox* list, int index) {
    // Example: for a list of three items, index 5 or -2 becomes -1 and the list shows no entry,
    // while index 2 selects the third item.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

QSpinBox* makeUpDown(const QString& upDownName, const QString& fieldName, int min, int max,
                     QWidget* parent) {
    auto* upDown = new QSpinBox(parent);
    upDown->setObjectName(upDownName);
    upDown->setRange(min, max);
    upDown->setAlignment(Qt::AlignRight);
    // Names the line edit that QSpinBox creates internally, which callers reach again through
    // fieldOf.
    fieldOf(upDown)->setObjectName(fieldName);
    return upDown;
}

QLineEdit* fieldOf(QSpinBox* upDown) {
    // Searches the spin box's children recursively and returns the first QLineEdit found, which is
    // the spin box's own editing field.
    return upDown->findChild<QLineEdit*>();
}

QLabel* makeNote(const QString& text, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    // Its own width is not asked for; its height follows the width it gets.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    note->setSizePolicy(policy);
    return note;
}

QLabel* addRow(QGridLayout* grid, const QString& caption, QWidget* control) {
    // An empty grid already counts one row.
    int row = 0;
    // Example: with rows 0 and 1 filled, this stops at row 2. Widgets in other columns, such as
    // the switches OggPage puts in column 3, do not make a row count as taken.
    while (grid->itemAtPosition(row, 0) || grid->itemAtPosition(row, 1)) {
        ++row;
    }
    // The label is created without a parent; adding it to the grid reparents it to the grid's
    // widget.
    auto* label = new QLabel(caption);
    // Makes the caption's mnemonic, if it has one, move focus to the control.
    label->setBuddy(control);
    grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The controls of one form share the width of the widest.
    grid->addWidget(control, row, 1);
    return label;
}

RadioGroup::RadioGroup(const QString& name, const QString& title, const QStringList& items,
                       int columns, QWidget* parent)
    : QGroupBox(title, parent) {
    setObjectName(name);
    auto* grid = new QGridLayout(this);
    // Rows are rounded up. Example: 7 items in 4 columns give (7 + 3) / 4 = 2 rows, so item 5
    // lands at row 1, column 2.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // Each button's id in the group equals its position in items, so ids and indexes are the
        // same numbers.
        buttons_.addButton(button, i);
        // Filled column by column, top to bottom.
        grid->addWidget(button, i % rows, i / rows);
    }
    // Switching buttons toggles the old one off and the new one on; only the switch-on emits, so
    // each change emits indexChanged once.
    connect(&buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) {
            emit indexChanged(id);
        }
    });
}

int RadioGroup::index() const {
    // Returns -1 while no button is checked.
    return buttons_.checkedId();
}

int RadioGroup::count() const {
    return static_cast<int>(buttons_.buttons().size());
}

void RadioGroup::setIndex(int index) {
    if (index < 0) {
        if (QAbstractButton* checked = buttons_.checkedButton()) {
            // An exclusive group cannot uncheck its last button.
            buttons_.setExclusive(false);
            checked->setChecked(false);
            buttons_.setExclusive(true);
            // Emitted by hand because the idToggled handler ignores unchecking and would stay
            // silent here.
            emit indexChanged(-1);
        }
        return;
    }
    // An index past the end selects the last button. Example: index 9 in a group of 4 selects
    // button 3. Checking it unchecks the previous button through the exclusive group and emits
    // indexChanged.
    buttons_.button(std::min(index, count() - 1))->setChecked(true);
}

}  // namespace varnel::gui
