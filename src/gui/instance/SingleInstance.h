#pragma once

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;
class QTimer;

namespace varnel::gui {

// One running copy per user. The first copy holds a lock file and listens on
// a local socket, both named after the program's title in the user's runtime
// folder; a later copy hands its arguments (possibly none) over the socket
// and ends. A lock or socket left behind by a copy that crashed is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,   // this copy runs the program
        Handed,  // a running copy took the arguments; this one ends
    };

    // What the first copy grants the connections to its socket, so that no
    // caller can wear it out. Tests lower them.
    struct Limits {
        // Open at once; a new one pushes out the one connected longest.
        int connections = 32;
        // One hand-over as sent, and all partial ones together twice that.
        qint64 messageBytes = 16 * 1024 * 1024;
        // A connection that sends nothing for this long is closed.
        int idleMs = 5000;
        // How often a listening socket that was lost (no file descriptor
        // left for a new connection) is sought to be opened again.
        int relistenMs = 1000;
    };

    // `folder` empty: $XDG_RUNTIME_DIR, else the temp folder.
    explicit SingleInstance(const QString& name, const QString& folder = {});
    SingleInstance(const QString& name, const QString& folder, const Limits& limits);
    ~SingleInstance() override;

    // Becomes the first copy or hands `arguments` (absolute paths) to it,
    // giving up after at most kHandOverMs. Raises varnel::Error when neither
    // can be done.
    Role start(const QStringList& arguments);

    QString lockPath() const;
    QString socketPath() const;

    // The first copy: connections open now, and whether it listens.
    int connectionCount() const { return int(connections_.size()); }
    bool listening() const;

    // How long a later copy tries to reach the first before it gives up.
    static constexpr int kHandOverMs = 1500;

signals:
    // Another copy was started with these arguments (empty: none). Emitted
    // from the event loop, never from inside the socket's own handlers.
    void activated(const QStringList& arguments);

private:
    bool handOver(const QByteArray& framed, const QDeadlineTimer& deadline) const;
    bool listen();
    void keepListening();
    void acceptConnections();
    void readConnection(QLocalSocket* socket);
    void dropConnection(QLocalSocket* socket);
    qint64 bufferedBytes() const;

    QString folder_;
    QString name_;
    Limits limits_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    QTimer* relisten_ = nullptr;
    // Oldest first.
    QList<QLocalSocket*> connections_;
};

}  // namespace varnel::gui
