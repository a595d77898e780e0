#pragma once

#include "skin/ThemeElements.h"

#include <QColor>
#include <QImage>
#include <QPointer>

class QWidget;

namespace varnel::skin {

class TkalFileTheme;

// The values one widget draws with: the built-in table of its resolved style,
// or its theme file. Built when a widget applies its style.
class SkinLook {
public:
    SkinLook(const TkalFileTheme* theme, TkalUIStyle style, int scale = 1);

    bool usesThemeFile() const { return resolved_.useThemeFile; }
    // DeepBlue for a FromThemeFile widget without a loaded theme.
    TkalUIStyle style() const { return resolved_.style; }

    int color(int element) const;
    QColor qcolor(int element) const;
    int integer(int element) const;
    bool boolean(int element) const;
    QImage image(int element) const;
    QImage frame(int element, int index, int count) const;

private:
    const TkalFileTheme* theme_;
    ResolvedStyle resolved_;
    int scale_;
};

// 2 on a screen with a device pixel ratio above 1, so that pictures stay sharp.
int artScale(const QWidget* widget);

// A named picture outside the element table ("MACOS_COMBOBOX_BUTTON").
QImage namedPicture(const QString& name, int scale);

// The size a picture covers on screen, whatever its pixel ratio.
inline QSize logicalSize(const QImage& image) {
    return image.deviceIndependentSize().toSize();
}

}  // namespace varnel::skin
