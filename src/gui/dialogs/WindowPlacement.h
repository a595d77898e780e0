#pragma once

class QWidget;

namespace varnel::gui {

// Puts a secondary window's top-left corner on the main window's. Where the
// platform does not let programs place windows (Wayland) the window stays
// transient for the main window, and the compositor places it.
// The window is then moved, as little as it takes, to lie whole on its screen.
void placeOnMainWindow(QWidget* window, const QWidget* mainWindow);

// Moves a window, as little as it takes, so that it lies whole, frame and all,
// in the room its screen leaves for windows; one larger than that room shows
// its top-left part. A window that may be resized is first made to fit.
void keepOnScreen(QWidget* window);

}  // namespace varnel::gui
