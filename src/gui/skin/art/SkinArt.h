#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace varnel::skin {

// The named bitmap resources of the five built-in styles ("WINXP_TITLEBTN",
// "MACOS_COMBOBOX_BUTTON", "MORE_SCROLLBUTTON", "MENU_CHECKED", "MAINICON", ...),
// drawn by a generator so that the art is source a reviewer can read.
//
// `scale` 2 gives the same picture at twice the resolution: the image is
// twice as large in pixels and carries a device pixel ratio of 2, so its
// logical size is the one the widgets measure with. An unknown name gives a
// null image.
QImage renderResource(const QString& name, int scale = 1);

// Every name renderResource knows.
QStringList resourceNames();

}  // namespace varnel::skin
