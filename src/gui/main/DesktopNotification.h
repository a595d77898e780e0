#pragma once

#include <QDBusConnection>
#include <QString>

namespace varnel::gui {

// Shows one line in the desktop's notification area through the
// org.freedesktop.Notifications service of `bus`. A bus that is not connected,
// or one without that service, shows nothing and reports nothing: the
// window's own box says the same.
void sendDesktopNotification(QDBusConnection bus, const QString& text);
// The same on the session bus.
void sendDesktopNotification(const QString& text);

}  // namespace varnel::gui
