#pragma once

#include <QRect>

class QWidget;

namespace varnel::gui {

// Puts a secondary window's top-left corner on the main window's. Where the
// platform does not let programs place windows (Wayland) the window stays
// transient for the main window, and the compositor places it.
void placeOnMainWindow(QWidget* window, const QWidget* mainWindow);

// Where a window of that size goes beside the main window's frame: right of
// it when the screen has room there, else left of it, else on the side with
// more room as near as the screen lets it; its top level with the main
// window's, and always whole on the screen when it fits.
QRect besideRect(const QRect& mainFrame, const QSize& size, const QRect& screen);
// Moves the window there (not on Wayland, as above).
void placeBesideMainWindow(QWidget* window, const QWidget* mainWindow);

}  // namespace varnel::gui
