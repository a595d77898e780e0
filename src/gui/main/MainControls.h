#pragma once

#include "skin/SkinColor.h"
#include "skin/TkalComboBox.h"
#include "skin/TkalEdit.h"
#include "skin/WindowLook.h"

namespace varnel::gui {

// The format combo and the folder edit of the main window.
using FormatComboBox = varnel::skin::TkalComboBox;
using FolderEdit = varnel::skin::TkalEdit;

// Both framed in the look's border colour, the combo with a flat button and
// its arrow in the text colour: as the drop-down lists and fields of the
// dialogs are drawn.
inline void styleMainControls(FormatComboBox* combo, FolderEdit* edit,
                              const varnel::skin::WindowLook& look = {}) {
    using varnel::skin::TkalUIStyle;
    // A style that draws its button, not a picture.
    combo->setUIStyle(TkalUIStyle::DeepBlue);
    combo->setBorderColor(look.border);
    combo->setArrowColor(look.text);
    combo->setButtonColor(look.field);
    edit->setUIStyle(TkalUIStyle::DeepBlue);
    edit->setBorderColor(look.border);
}

}  // namespace varnel::gui
