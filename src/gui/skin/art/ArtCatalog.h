#pragma once

// How each named resource is laid out: the size of one frame and how many
// frames sit side by side in its strip.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace varnel::skin::art {

struct SheetShape {
    QSize frame;
    int frames = 1;
};

// The layout of a resource name renderResource knows; nothing for other names.
std::optional<SheetShape> sheetShape(const QString& name);

// Draws a resource afresh, bypassing the cache renderResource keeps.
QImage drawResource(const QString& name, int scale);

}  // namespace varnel::skin::art
