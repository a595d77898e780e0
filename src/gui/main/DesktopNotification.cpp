#include "main/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace varnel::gui {

void sendDesktopNotification(QDBusConnection bus, const QString& text) {
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.varnel.Varnel"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("Varnel") << 0u << QStringLiteral("varnel") << text << QString()
         << QStringList() << hints << -1;
    // Sent without waiting: a missing service answers with an error nobody
    // needs to see.
    bus.send(call);
}

void sendDesktopNotification(const QString& text) {
    sendDesktopNotification(QDBusConnection::sessionBus(), text);
}

}  // namespace varnel::gui
