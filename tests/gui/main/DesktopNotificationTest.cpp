// The one line the desktop's notification area shows at the end of a run, as
// a notification service on a bus of the test's own receives it.
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>
#include <cstdlib>

#include "GuiTestSupport.h"
#include "main/DesktopNotification.h"

namespace varnel::gui::test {
namespace {

// Stands in for the desktop's notification service; ExportAllSlots below publishes Notify under
// the interface named in the class info.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public slots:
    // Records each call and returns its 1-based position as the id, for example 1 for the first.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        calls.append({app, replaces, icon, summary, body, actions, hints, timeout});
        return uint(calls.size());
    }
};

// Filled by keepWarning while it is installed, so the test can show that sends with no service or
// no bus log no warnings.
QStringList warnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Debug and info messages are dropped; warning, critical and fatal ones are kept.
    if (type != QtDebugMsg && type != QtInfoMsg) {
        warnings << text;
    }
}

// A message bus of the test's own, ended with the test.
struct PrivateBus {
    QProcess daemon;
    QString address;

    // Returns false when dbus-daemon is not found, does not start, or prints no address before the
    // wait times out; the test then skips.
    bool start() {
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty()) {
            return false;
        }
        daemon.start(program, {"--session", "--nofork", "--print-address"});
        if (!daemon.waitForStarted()) {
            return false;
        }
        // With --print-address, the daemon's first line is its address; the wait ends on a full
        // line or a timeout.
        while (!daemon.canReadLine() && daemon.waitForReadyRead(varnel::test::kEventuallyMs)) {
        }
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    // Ends the daemon whenever the bus goes out of scope, including on a skip or a failed
    // assertion.
    ~PrivateBus() {
        daemon.terminate();
        daemon.waitForFinished();
    }
};

TEST(DesktopNotification, TheServiceOnTheBusGetsOneLineAndNoBusIsNoError) {
    PrivateBus bus;
    if (!bus.start()) {
        GTEST_SKIP() << "dbus-daemon could not be started";
    }
    // Two named connections to the same bus, one playing the service and one the sender.
    QDBusConnection service = QDBusConnection::connectToBus(bus.address, "notification-service");
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "notification-client");
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(client.isConnected());

    warnings.clear();
    // The previous handler is restored after the sends, before the warnings are checked.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    // First with no one serving notifications, and with no bus at all.
    sendDesktopNotification(client, "nobody listens");
    QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus");
    EXPECT_FALSE(none.isConnected());
    sendDesktopNotification(none, "no bus");
    // The window's own call, on a session bus that cannot be reached.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session-bus", 1);
    sendDesktopNotification("no session bus");

    FakeNotifications fake;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &fake,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
    // Sent only after the service name is owned, so this is the one call that should arrive.
    sendDesktopNotification(client, "2 of 3 files converted in 4 s, 1 failed");
    // Delivery crosses the bus asynchronously, so the count is awaited.
    EXPECT_EVENTUALLY_EQ(fake.calls.size(), 1);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    ASSERT_EQ(fake.calls.size(), 1);
    const FakeNotifications::Call& call = fake.calls.first();
    EXPECT_EQ(call.app, "Varnel");
    EXPECT_EQ(call.summary, "2 of 3 files converted in 4 s, 1 failed");
    EXPECT_EQ(call.body, "");
    EXPECT_EQ(call.icon, "varnel");
    EXPECT_EQ(call.replaces, 0u);
    // -1 leaves the display time to the notification server.
    EXPECT_EQ(call.timeout, -1);
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "org.varnel.Varnel");

    // Named connections stay registered until they are disconnected, so they are dropped here.
    for (const char* name : {"notification-service", "notification-client", "no-bus"}) {
        QDBusConnection::disconnectFromBus(name);
    }
}

}  // namespace
}  // namespace varnel::gui::test

#include "DesktopNotificationTest.moc"
