#include "instance/SingleInstance.h"

#include <malloc.h>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/Error.h"

namespace varnel::gui {
namespace {

constexpr quint32 kMagic = 0x56524e31;  // "VRN1"
// A starting first copy may hold the lock a moment before it listens.
constexpr int kPauseMs = 100;
// A message is its length (4 bytes, big-endian) and that many bytes.
constexpr qint64 kLengthBytes = 4;
// A connection dropped with this much unread hands the memory back.
constexpr qint64 kTrimBytes = 1024 * 1024;

int remainingMs(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

// The arguments as a later copy sends them: the magic and the list, framed
// by their length.
QByteArray frame(const QStringList& arguments) {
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
    return framed;
}

// The arguments in a message, or nothing when it is not one of ours. The
// count of paths is checked against the bytes there before any is read, so a
// stranger's count cannot make the list reserve room for billions.
std::optional<QStringList> parse(const QByteArray& message) {
    QDataStream in(message);
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> count;
    // Each path takes at least its own length field.
    if (in.status() != QDataStream::Ok || magic != kMagic ||
        count > quint64(message.size()) / kLengthBytes) {
        return std::nullopt;
    }
    QStringList arguments;
    arguments.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        QString argument;
        in >> argument;
        if (in.status() != QDataStream::Ok) {
            return std::nullopt;
        }
        arguments << argument;
    }
    return arguments;
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder)
    : SingleInstance(name, folder, Limits{}) {}

SingleInstance::SingleInstance(const QString& name, const QString& folder, const Limits& limits)
    : name_(name), limits_(limits) {
    folder_ = folder;
    if (folder_.isEmpty()) {
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    if (folder_.isEmpty()) {
        folder_ = QDir::tempPath();
    }
}

SingleInstance::~SingleInstance() {
    // The connections go first, while the list that names them is still here.
    for (QLocalSocket* socket : std::exchange(connections_, {})) {
        socket->disconnect(this);
        delete socket;
    }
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

bool SingleInstance::listening() const {
    return server_ != nullptr && server_->isListening();
}

SingleInstance::Role SingleInstance::start(const QStringList& arguments) {
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Only a holder that no longer runs makes the lock stale, never its age.
    lock_->setStaleLockTime(0);
    // A later copy is started by a person or a file manager waiting for it:
    // it ends soon, with or without the first copy's answer.
    const QDeadlineTimer deadline(kHandOverMs);
    QByteArray framed;
    for (;;) {
        if (lock_->tryLock(0)) {
            server_ = new QLocalServer(this);
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            if (!listen()) {
                throw Error("Cannot listen on " + socketPath().toStdString() + ": " +
                            server_->errorString().toStdString());
            }
            connect(server_, &QLocalServer::newConnection, this,
                    &SingleInstance::acceptConnections);
            relisten_ = new QTimer(this);
            connect(relisten_, &QTimer::timeout, this, &SingleInstance::keepListening);
            relisten_->start(limits_.relistenMs);
            return Role::First;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            throw Error("Cannot create " + lockPath().toStdString() +
                        ": the folder is not writable");
        }
        if (framed.isEmpty()) {
            framed = frame(arguments);
            if (framed.size() - kLengthBytes > limits_.messageBytes) {
                throw Error("Cannot hand " + std::to_string(arguments.size()) +
                            " files over to the running copy: they take more than " +
                            std::to_string(limits_.messageBytes / (1024 * 1024)) +
                            " MiB; open fewer at a time");
            }
        }
        if (handOver(framed, deadline)) {
            return Role::Handed;
        }
        if (deadline.hasExpired()) {
            throw Error("Another copy holds " + lockPath().toStdString() + " but does not answer");
        }
        QThread::msleep(std::min(kPauseMs, remainingMs(deadline)));
    }
}

bool SingleInstance::handOver(const QByteArray& framed, const QDeadlineTimer& deadline) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(remainingMs(deadline))) {
        return false;
    }
    socket.write(framed);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline))) {
            return false;
        }
    }
    // The running copy answers once it has the arguments, so none are lost.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(remainingMs(deadline))) {
            return false;
        }
    }
    return socket.read(1) == "1";
}

bool SingleInstance::listen() {
    // A socket file left by a crashed copy, or by a server that lost its
    // socket, would block listening.
    QLocalServer::removeServer(socketPath());
    return server_->listen(socketPath());
}

void SingleInstance::keepListening() {
    // The server closes itself when it cannot take a connection for want of
    // a file descriptor; later copies could then never reach this one.
    if (server_ == nullptr || server_->isListening()) {
        return;
    }
    const QString cause = server_->errorString();
    if (listen()) {
        qWarning("Listening again on %s after: %s", qPrintable(socketPath()), qPrintable(cause));
    }
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        while (connections_.size() >= std::max(1, limits_.connections)) {
            dropConnection(connections_.first());
        }
        connections_.append(socket);
        socket->setReadBufferSize(kLengthBytes + limits_.messageBytes);
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, this, [this, socket] { dropConnection(socket); });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket] { dropConnection(socket); });
        connect(socket, &QLocalSocket::readyRead, idle, [this, socket, idle] {
            idle->start(limits_.idleMs);
            readConnection(socket);
        });
        idle->start(limits_.idleMs);
    }
}

void SingleInstance::readConnection(QLocalSocket* socket) {
    if (!connections_.contains(socket) || socket->bytesAvailable() < kLengthBytes) {
        return;
    }
    const QByteArray head = socket->peek(kLengthBytes);
    const quint32 length = qFromBigEndian<quint32>(head.constData());
    if (length > limits_.messageBytes) {
        dropConnection(socket);
        return;
    }
    if (socket->bytesAvailable() < kLengthBytes + length) {
        // The rest is on its way, unless too much waits on all connections.
        if (bufferedBytes() > 2 * limits_.messageBytes) {
            dropConnection(socket);
        }
        return;
    }
    socket->skip(kLengthBytes);
    const std::optional<QStringList> arguments = parse(socket->read(length));
    if (!arguments) {
        dropConnection(socket);
        return;
    }
    // One message a connection: what follows is not read.
    disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
    socket->write("1");
    socket->flush();
    // Handed on from the event loop: a receiver that runs one (adding files
    // does) would otherwise run it inside this socket's own signal, where the
    // socket may be closed and deleted under it.
    QMetaObject::invokeMethod(
        this, [this, arguments = *arguments] { emit activated(arguments); }, Qt::QueuedConnection);
}

void SingleInstance::dropConnection(QLocalSocket* socket) {
    if (!connections_.removeOne(socket)) {
        return;
    }
    socket->disconnect(this);
    disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
    const bool large = socket->bytesAvailable() > kTrimBytes;
    socket->abort();
    // Never deleted at once: this may run inside one of its own signals.
    socket->deleteLater();
    if (large) {
        // What a large partial message took goes back to the system once the
        // socket is gone, instead of staying with the process.
        QMetaObject::invokeMethod(
            this, [] { malloc_trim(0); }, Qt::QueuedConnection);
    }
    // A file descriptor is free again.
    keepListening();
}

qint64 SingleInstance::bufferedBytes() const {
    qint64 total = 0;
    for (const QLocalSocket* socket : connections_) {
        total += socket->bytesAvailable();
    }
    return total;
}

}  // namespace varnel::gui
