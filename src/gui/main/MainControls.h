#pragma once

#include "skin/SkinColor.h"
#include "skin/TkalComboBox.h"
#include "skin/TkalEdit.h"

namespace varnel::gui {

// The format combo and the folder edit of the main window.
using FormatComboBox = varnel::skin::TkalComboBox;
using FolderEdit = varnel::skin::TkalEdit;

// Both in the WinXP style with the window's border colour; the combo with a
// black arrow on its own button colour. Colours are BGR numbers.
inline void styleMainControls(FormatComboBox* combo, FolderEdit* edit) {
    using varnel::skin::TkalUIStyle;
    combo->setUIStyle(TkalUIStyle::WinXP);
    combo->setBorderColor(varnel::skin::toQColor(6842472));
    combo->setArrowColor(Qt::black);
    combo->setButtonColor(varnel::skin::toQColor(14609391));
    edit->setUIStyle(TkalUIStyle::WinXP);
    edit->setBorderColor(varnel::skin::toQColor(6842472));
}

}  // namespace varnel::gui
