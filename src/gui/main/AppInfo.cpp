/*
 * Returns the home address the build puts into VARNEL_HOMEPAGE_URL.
 */
#include "main/AppInfo.h"

namespace varnel::gui {

QString homePageUrl() {
    return QStringLiteral(VARNEL_HOMEPAGE_URL);
}

}  // namespace varnel::gui
