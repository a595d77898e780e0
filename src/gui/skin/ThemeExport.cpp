/*
 * Builds theme data from a built-in style by walking elements 1..42 and storing each under its
 * key: integers and colours both in the integers map, booleans in their own map and images as PNG
 * bytes.
 */
#include "skin/ThemeExport.h"

#include <QBuffer>

namespace varnel::skin {

theme::ThemeData exportStyle(TkalUIStyle style) {
    theme::ThemeData data;
    for (int e = 1; e <= kElementCount; ++e) {
        const std::string key = elementKey(e).toStdString();
        switch (elementKind(e)) {
            case ElementKind::Integer:
                data.integers[key] = GetThemeInt(style, e);
                break;
            case ElementKind::Color:
                data.integers[key] = GetThemeColor(style, e);
                break;
            case ElementKind::Boolean:
                data.booleans[key] = GetThemeBool(style, e);
                break;
            case ElementKind::Image: {
                QImage image;
                LoadThemeImage(style, e, &image);
                // A null image gets no entry at all; for FromThemeFile every image is skipped this
                // way.
                if (image.isNull()) {
                    break;
                }
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                data.images[key].assign(bytes.begin(), bytes.end());
                break;
            }
        }
    }
    return data;
}

}  // namespace varnel::skin
