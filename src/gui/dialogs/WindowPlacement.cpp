#include "dialogs/WindowPlacement.h"

#include <QGuiApplication>
#include <QWidget>

namespace varnel::gui {

void placeOnMainWindow(QWidget* window, const QWidget* mainWindow) {
    if (window == nullptr || mainWindow == nullptr) {
        return;
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    // move() places the window frame, so both corners are outer corners.
    window->move(mainWindow->frameGeometry().topLeft());
}

}  // namespace varnel::gui
