#pragma once

#include <QColor>

namespace varnel::skin {

// The one place where the blue-green-red integers of the element table and of
// theme files become colours to draw with.
inline QColor toQColor(int bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

inline int fromQColor(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

}  // namespace varnel::skin
