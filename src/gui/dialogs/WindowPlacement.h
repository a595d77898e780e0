#pragma once

#include <QRect>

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
// Where a window of that size goes beside the main window's frame: right of
// it when the screen has room there, else left of it, else on the side with
// more room as near as the screen lets it; its top level with the main
// window's, and always whole on the screen when it fits.
QRect besideRect(const QRect& mainFrame, const QSize& size, const QRect& screen);
// Moves the window there (not on Wayland, as above).
void placeBesideMainWindow(QWidget* window, const QWidget* mainWindow);

}  // namespace varnel::gui
