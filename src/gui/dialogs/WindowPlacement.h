#pragma once

class QWidget;

namespace varnel::gui {

// Puts a secondary window's top-left corner on the main window's. Where the
// platform does not let programs place windows (Wayland) the window stays
// transient for the main window, and the compositor places it.
void placeOnMainWindow(QWidget* window, const QWidget* mainWindow);

}  // namespace varnel::gui
