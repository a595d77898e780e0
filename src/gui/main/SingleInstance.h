#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;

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

    // `folder` empty: $XDG_RUNTIME_DIR, else the temp folder.
    explicit SingleInstance(const QString& name, const QString& folder = {});
    ~SingleInstance() override;

    // Becomes the first copy or hands `arguments` (absolute paths) to it.
    // Raises varnel::Error when neither can be done.
    Role start(const QStringList& arguments);

    QString lockPath() const;
    QString socketPath() const;

signals:
    // Another copy was started with these arguments (empty: none).
    void activated(const QStringList& arguments);

private:
    bool handOver(const QStringList& arguments) const;
    void readConnection();

    QString folder_;
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace varnel::gui
