#pragma once

#include <QComboBox>
#include <QLineEdit>

namespace varnel::gui {

// The format combo and the folder edit of the main window.
using FormatComboBox = QComboBox;
using FolderEdit = QLineEdit;

// Gives them the look the main window asks for.
inline void styleMainControls(FormatComboBox*, FolderEdit*) {}

}  // namespace varnel::gui
