#include "dialogs/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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
    keepOnScreen(window);
}

void keepOnScreen(QWidget* window) {
    const QScreen* screen = window != nullptr ? window->screen() : nullptr;
    if (screen == nullptr || QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    const QRect room = screen->availableGeometry();
    const QRect inner = window->geometry();
    QRect frame = window->frameGeometry();
    const QSize frameExtra = frame.size() - inner.size();
    const QSize fitting = (room.size() - frameExtra)
                              .boundedTo(window->maximumSize())
                              .expandedTo(window->minimumSize());
    if (inner.width() > fitting.width() || inner.height() > fitting.height()) {
        window->resize(inner.size().boundedTo(fitting));
        frame = window->frameGeometry();
    }
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) {
        window->move(x, y);
    }
}

}  // namespace varnel::gui
