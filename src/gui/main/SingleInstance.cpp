/*
 * Keeps one running copy per user by pairing a QLockFile with a QLocalServer in one folder. start
 * loops: the copy that gets the lock clears any socket file left over and listens, while a copy
 * that finds the lock held sends its arguments and waits for a one-byte answer. Each message is a
 * length-framed byte array holding kMagic and the argument list. The listening side checks both
 * before it answers "1" and emits activated.
 */
#include "main/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "base/Error.h"

namespace varnel::gui {
namespace {

constexpr quint32 kMagic = 0x56524e31;  // "VRN1"
// Each connect, write or read wait in handOver gives up after this long.
constexpr int kWaitMs = 3000;
// A starting first copy may hold the lock a moment before it listens.
constexpr int kAttempts = 40;
// With kAttempts, the pauses alone add up to about four seconds before start gives up, plus any
// time spent in failed hand-overs.
constexpr int kPauseMs = 100;
// A hand-over is a few paths; anything larger is not from a copy of ours.
constexpr qint64 kMaxMessage = 4 * 1024 * 1024;

}  // namespace

// An empty folder falls back to the runtime location, and that in turn falls back to the temp
// folder when the platform has none.
SingleInstance::SingleInstance(const QString& name, const QString& folder) : name_(name) {
    folder_ = folder;
    if (folder_.isEmpty()) {
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    if (folder_.isEmpty()) {
        folder_ = QDir::tempPath();
    }
}

SingleInstance::~SingleInstance() {
    if (server_ != nullptr) {
        server_->close();
    }
}

QString SingleInstance::lockPath() const {
    return QDir(folder_).filePath(name_ + QStringLiteral(".lock"));
}

QString SingleInstance::socketPath() const {
    return QDir(folder_).filePath(name_ + QStringLiteral(".socket"));
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments) {
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Only a holder that no longer runs makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // A zero timeout makes each attempt one try; a held lock falls through to the hand-over
        // instead of blocking.
        if (lock_->tryLock(0)) {
            // A socket file left by a crashed copy would block listening.
            QLocalServer::removeServer(socketPath());
            server_ = new QLocalServer(this);
            // Only the same user may connect to the socket.
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            if (!server_->listen(socketPath())) {
                throw Error("Cannot listen on " + socketPath().toStdString() + ": " +
                            server_->errorString().toStdString());
            }
            connect(server_, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
            return Role::First;
        }
        // Any failure other than the lock being held by another copy, such as a folder that cannot
        // be written, is final and raised at once rather than retried.
        if (lock_->error() != QLockFile::LockFailedError) {
            throw Error("Cannot create " + lockPath().toStdString() +
                        ": the folder is not writable");
        }
        // A failed hand-over, for example to a first copy that holds the lock but is not yet
        // listening, is followed by a pause and another try for the lock.
        if (handOver(arguments)) {
            return Role::Handed;
        }
        QThread::msleep(kPauseMs);
    }
    throw Error("Another copy holds " + lockPath().toStdString() + " but does not answer");
}

bool SingleInstance::handOver(const QStringList& arguments) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kWaitMs)) {
        return false;
    }
    // The inner stream writes the magic number and then the list. Writing that result again as one
    // QByteArray gives it a length prefix, so the reader can tell when the whole message has
    // arrived.
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << kMagic << arguments;
    }
    QByteArray framed;
    {
        QDataStream out(&framed, QIODevice::WriteOnly);
        out << message;
    }
    socket.write(framed);
    if (!socket.waitForBytesWritten(kWaitMs)) {
        return false;
    }
    // The running copy answers once it has the arguments, so none are lost.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(kWaitMs)) {
            return false;
        }
    }
    // Only the answer "1" counts as taken; anything else returns false and lets start try again.
    return socket.read(1) == "1";
}

void SingleInstance::readConnection() {
    // Every pending connection is taken in this loop, and each socket deletes itself once it
    // disconnects.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxMessage) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            // A transaction rolls back a partial read, so the next readyRead starts over from the
            // length prefix.
            in.startTransaction();
            QByteArray message;
            in >> message;
            if (!in.commitTransaction()) {
                return;  // the rest is still on its way
            }
            QDataStream body(message);
            quint32 magic = 0;
            QStringList arguments;
            body >> magic >> arguments;
            if (magic != kMagic || body.status() != QDataStream::Ok) {
                socket->abort();
                return;
            }
            // The answer goes out before activated is emitted, so the sending copy can end without
            // waiting on the slots.
            socket->write("1");
            socket->flush();
            emit activated(arguments);
        });
    }
}

}  // namespace varnel::gui
