/*
 * Answers a widget's colour, number, flag and picture requests from either a theme file or the
 * built-in table of a style, as ResolveStyle decided at construction. Each getter checks
 * resolved_.useThemeFile and passes the element either to the theme file or to the built-in
 * functions for the resolved style. Only built-in pictures are given the scale.
 */
#include "skin/SkinLook.h"

#include "skin/SkinColor.h"
#include "skin/TkalFileTheme.h"
#include "skin/art/SkinArt.h"

#include <QWidget>

namespace varnel::skin {

// The source is fixed here; a theme loaded later takes a new SkinLook.
SkinLook::SkinLook(const TkalFileTheme* theme, TkalUIStyle style, int scale)
    : theme_(theme), resolved_(ResolveStyle(theme, style)), scale_(scale) {}

// Colours are blue-green-red integers; qcolor converts them through toQColor.
int SkinLook::color(int element) const {
    return resolved_.useThemeFile ? theme_->GetColor(element)
                                  : GetThemeColor(resolved_.style, element);
}

QColor SkinLook::qcolor(int element) const {
    return toQColor(color(element));
}

int SkinLook::integer(int element) const {
    return resolved_.useThemeFile ? theme_->GetInt(element) : GetThemeInt(resolved_.style, element);
}

bool SkinLook::boolean(int element) const {
    return resolved_.useThemeFile ? theme_->GetBool(element)
                                  : GetThemeBool(resolved_.style, element);
}

// Both sources fill result through a pointer; an image the source leaves untouched stays a null
// QImage.
QImage SkinLook::image(int element) const {
    QImage result;
    if (resolved_.useThemeFile) {
        theme_->GetImage(element, &result);
    } else {
        LoadThemeImage(resolved_.style, element, &result, scale_);
    }
    return result;
}

QImage SkinLook::frame(int element, int index, int count) const {
    QImage result;
    if (resolved_.useThemeFile) {
        theme_->GetImageFrame(element, &result, index, count);
    } else {
        LoadThemeFrame(resolved_.style, element, &result, index, count, scale_);
    }
    return result;
}

int artScale(const QWidget* widget) {
    // A null widget gives 1, and any ratio above 1, such as 1.5, gives 2.
    return widget != nullptr && widget->devicePixelRatioF() > 1.0 ? 2 : 1;
}

QImage namedPicture(const QString& name, int scale) {
    return renderResource(name, scale);
}

}  // namespace varnel::skin
