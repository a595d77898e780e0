#pragma once

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include "skin/WindowLook.h"

namespace varnel::test {

// Gives the application a window look for one test, then the plain Fusion
// style, palette and font the other tests expect.
class ScopedWindowLook {
public:
    explicit ScopedWindowLook(const skin::WindowLook& look, QStyle* base = nullptr)
        : font_(QApplication::font()) {
        skin::WindowLook withFont = look;
        withFont.font = font_;
        skin::applyWindowLook(withFont, base);
    }
    ~ScopedWindowLook() {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(QApplication::style()->standardPalette());
        QApplication::setFont(font_);
    }
    ScopedWindowLook(const ScopedWindowLook&) = delete;
    ScopedWindowLook& operator=(const ScopedWindowLook&) = delete;

private:
    QFont font_;
};

}  // namespace varnel::test
