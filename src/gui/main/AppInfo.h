#pragma once

#include <QString>

namespace varnel::gui {

// The title of the main window and the task bar; the single-instance lock and
// socket are named after it too.
inline const QString kApplicationTitle = QStringLiteral("Varnel V1.01");

// The project's home address, set once in the build.
#ifndef VARNEL_HOMEPAGE_URL
#define VARNEL_HOMEPAGE_URL "https://varnel.example.org/"
#endif
inline const QString kHomePageUrl = QStringLiteral(VARNEL_HOMEPAGE_URL);

}  // namespace varnel::gui
