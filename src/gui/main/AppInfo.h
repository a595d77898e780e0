#pragma once

#include <QString>

namespace varnel::gui {

// The title of the main window and the task bar; the single-instance lock and
// socket are named after it too.
inline const QString kApplicationTitle = QStringLiteral("Varnel V1.01");

// The project's home address, as the build sets it.
QString homePageUrl();

}  // namespace varnel::gui
