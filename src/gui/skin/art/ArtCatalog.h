#pragma once

// How each named resource is laid out: the size of one frame and how many
// frames sit side by side in its strip.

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

}  // namespace varnel::skin::art
