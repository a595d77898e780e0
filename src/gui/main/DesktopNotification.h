#pragma once

#include <QString>

namespace varnel::gui {

// Shows one line in the desktop's notification area
// (org.freedesktop.Notifications on the session bus). Without a session bus or
// a notification service nothing is shown and nothing is reported: the
// window's own box says the same.
void sendDesktopNotification(const QString& text);

}  // namespace varnel::gui
