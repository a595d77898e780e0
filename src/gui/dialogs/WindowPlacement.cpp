/*
 * Places secondary windows relative to the main window, either on its corner or beside it, then
 * pulls them back into the room the screen leaves for windows. besideRect is pure geometry; the
 * functions that take widgets move them. On platforms whose name starts with "wayland", nothing is
 * moved.
 */
#include "dialogs/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include <algorithm>

namespace varnel::gui {
namespace {

bool programsPlaceWindows() {
    // Any platform name beginning with "wayland", such as "wayland-egl", counts as not letting
    // programs place windows.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

void placeOnMainWindow(QWidget* window, const QWidget* mainWindow) {
    if (window == nullptr || mainWindow == nullptr || !programsPlaceWindows()) {
        return;
    }
    // move() places the window frame, so both corners are outer corners.
    window->move(mainWindow->frameGeometry().topLeft());
    keepOnScreen(window);
}

void keepOnScreen(QWidget* window) {
    const QScreen* screen = window != nullptr ? window->screen() : nullptr;
    // keepOnScreen can be called on its own, so it repeats the Wayland check itself.
    if (screen == nullptr || QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return;
    }
    const QRect room = screen->availableGeometry();
    const QRect inner = window->geometry();
    QRect frame = window->frameGeometry();
    // frameExtra is the size of the decorations. For example, a frame of 820x640 around an inner
    // 800x600 gives 20x40, so a 1920x1040 room allows an inner size of at most 1900x1000. That is
    // then bounded by the maximum size and raised to the minimum size.
    const QSize frameExtra = frame.size() - inner.size();
    const QSize fitting = (room.size() - frameExtra)
                              .boundedTo(window->maximumSize())
                              .expandedTo(window->minimumSize());
    if (inner.width() > fitting.width() || inner.height() > fitting.height()) {
        window->resize(inner.size().boundedTo(fitting));
        // Resizing changes the frame, so the frame is read again before it is clamped.
        frame = window->frameGeometry();
    }
    // The right limit is applied first and the left one wins, so a window wider than the room sits
    // at room.left(). Example: room 0..1919, frame width 500 at left 1600 gives min(1600, 1420) =
    // 1420.
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) {
        window->move(x, y);
    }
}

QRect besideRect(const QRect& mainFrame, const QSize& size, const QRect& screen) {
    constexpr int kGap = 8;
    // right() is inclusive, hence the +1.
    const int rightX = mainFrame.right() + 1 + kGap;
    const int leftX = mainFrame.left() - kGap - size.width();
    int x = 0;
    if (rightX + size.width() <= screen.right() + 1) {
        x = rightX;
    } else if (leftX >= screen.left()) {
        x = leftX;
    } else if (screen.right() - mainFrame.right() >= mainFrame.left() - screen.left()) {
        x = rightX;
    } else {
        x = leftX;
    }
    const auto clampTo = [](int value, int low, int high) {
        // max(low, high) keeps std::clamp's low <= high precondition when the size exceeds the
        // screen, which pins the value to low.
        return std::clamp(value, low, std::max(low, high));
    };
    x = clampTo(x, screen.left(), screen.right() + 1 - size.width());
    const int y = clampTo(mainFrame.top(), screen.top(), screen.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

void placeBesideMainWindow(QWidget* window, const QWidget* mainWindow) {
    if (window == nullptr || mainWindow == nullptr || !programsPlaceWindows()) {
        return;
    }
    const QScreen* screen = mainWindow->screen();
    if (screen == nullptr) {
        // Without a screen there is no room to measure, so the window falls back to the main
        // window's corner.
        placeOnMainWindow(window, mainWindow);
        return;
    }
    const QRect target = besideRect(mainWindow->frameGeometry(), window->frameGeometry().size(),
                                    screen->availableGeometry());
    window->move(target.topLeft());
    // A window larger than the screen is made to fit it.
    keepOnScreen(window);
}

}  // namespace varnel::gui
