#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "skin/WindowLook.h"
#include "skinfile/model/SkinModel.h"

namespace varnel::gui {

// The font of a text style of the skin, in pixels so that it looks the same
// on every screen.
QFont skinFont(const skinfile::TextStyle& style, const QString& skinFamily);
QColor skinColour(std::uint32_t argb);
Qt::Alignment skinAlignment(skinfile::Align align);

// The look of the program's own windows a skin gives: its window colours and
// spacing, and its font at the labels' size.
skin::WindowLook windowLook(const skinfile::SkinDesc& desc);

// The look of loose labels (TSkinLabel), from the skin loaded last.
struct SkinLabelLook {
    QFont font;
    QColor colour;
    bool fromSkin = false;
};
const SkinLabelLook& currentLabelLook();
void setCurrentLabelLook(const SkinLabelLook& look);

}  // namespace varnel::gui
