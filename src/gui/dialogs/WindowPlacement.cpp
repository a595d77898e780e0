#include "dialogs/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace varnel::gui {
namespace {

bool programsPlaceWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

void placeOnMainWindow(QWidget* window, const QWidget* mainWindow) {
    if (window == nullptr || mainWindow == nullptr || !programsPlaceWindows()) {
        return;
    }
    // move() places the window frame, so both corners are outer corners.
    window->move(mainWindow->frameGeometry().topLeft());
}

QRect besideRect(const QRect& mainFrame, const QSize& size, const QRect& screen) {
    constexpr int kGap = 8;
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
        placeOnMainWindow(window, mainWindow);
        return;
    }
    const QRect target = besideRect(mainWindow->frameGeometry(), window->frameGeometry().size(),
                                    screen->availableGeometry());
    window->move(target.topLeft());
}

}  // namespace varnel::gui
