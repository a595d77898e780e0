#pragma once

#include "skin/SkinColor.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace varnel::skin::test {

inline QImage grabImage(QWidget* widget) {
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image;
}

inline QColor pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

inline QColor bgr(int value) {
    return toQColor(value);
}

// Shows a top-level widget and waits until the platform has it on screen.
inline void showAndWait(QWidget* widget) {
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
}

// A mouse event sent straight to `target`, with the buttons held during it.
inline void sendMouse(QWidget* target, QEvent::Type type, const QPoint& local,
                      Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

template <typename F>
bool waitFor(F condition) {
    return QTest::qWaitFor(condition, 3000);
}

}  // namespace varnel::skin::test
