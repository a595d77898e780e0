#pragma once

#include <QString>

#include "base/Version.h"

namespace varnel::gui {

// The title of the main window and the task bar; the single-instance lock and
// socket are named after it too.
inline const QString kApplicationTitle = QStringLiteral("Varnel V" VARNEL_VERSION);

// The project's home address, as the build sets it.
QString homePageUrl();

}  // namespace varnel::gui
