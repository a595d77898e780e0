#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "base/Error.h"
#include "instance/SingleInstance.h"

// Under AddressSanitizer freed memory is overwritten at once: a socket that Qt
// still uses after it was deleted then fails the test, as it crashes a
// user's window, instead of reading what was left there.
extern "C" const char* __asan_default_options() {
    return "max_free_fill_size=1048576:free_fill_byte=190";
}

namespace varnel::gui {
namespace {

const QString kName = "Varnel V1.01";

// A later copy runs in a thread of its own, since it waits for the first
// copy's answer while this thread runs the first copy's event loop. Gives
// the error text in `error` when the copy gave up.
struct LaterCopy {
    std::atomic<bool> done = false;
    SingleInstance::Role role = SingleInstance::Role::First;
    std::string error;
    std::thread thread;

    LaterCopy(const QString& folder, const QStringList& arguments,
              const SingleInstance::Limits& limits = {}) {
        thread = std::thread([this, folder, arguments, limits] {
            SingleInstance later(kName, folder, limits);
            try {
                role = later.start(arguments);
            } catch (const Error& e) {
                error = e.what();
            }
            done = true;
        });
    }
    ~LaterCopy() { finish(); }
    // Runs this thread's events until the copy has ended; false when it had
    // not after far longer than it may take.
    bool finish() {
        const bool ended = QTest::qWaitFor([this] { return done.load(); }, 10000);
        if (thread.joinable() && ended) {
            thread.join();
        }
        return ended;
    }
};

SingleInstance::Role startLater(const QString& folder, const QStringList& arguments) {
    LaterCopy later(folder, arguments);
    EXPECT_TRUE(later.finish());
    EXPECT_EQ(later.error, "");
    return later.role;
}

struct SingleInstanceTest : testing::Test {
    test::TempDir dir;
    QString folder = QString::fromStdString(dir.path().string());
};

// What a later copy sends: the length, then the magic and the list.
QByteArray framed(quint32 magic, const QStringList& arguments) {
    QByteArray message;
    QDataStream body(&message, QIODevice::WriteOnly);
    body << magic << arguments;
    QByteArray out;
    QDataStream frame(&out, QIODevice::WriteOnly);
    frame << message;
    return out;
}

TEST_F(SingleInstanceTest, LaterCopiesHandTheirArgumentsToTheFirst) {
    SingleInstance first(kName, folder);
    ASSERT_EQ(first.start({}), SingleInstance::Role::First);
    QSignalSpy activated(&first, &SingleInstance::activated);

    EXPECT_EQ(startLater(folder, {}), SingleInstance::Role::Handed);
    const QStringList files = {"/music/a b.mp3", "/music/ü\nnewline.ogg", "/music/folder",
                               QString::fromUtf8("/music/nul\0inside.wav", 21)};
    EXPECT_EQ(startLater(folder, files), SingleInstance::Role::Handed);
    EXPECT_EVENTUALLY_EQ(activated.size(), 2);
    EXPECT_EQ(activated[0][0].toStringList(), QStringList{});
    EXPECT_EQ(activated[1][0].toStringList(), files);
}

TEST_F(SingleInstanceTest, ALockAndSocketLeftByACrashedCopyAreTakenOver) {
    SingleInstance first(kName, folder);
    // A lock naming a process that does not run, and a socket file nobody listens on.
    QFile lock(first.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\nvarnel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    test::writeFile(first.socketPath().toStdString(), "");
    EXPECT_EQ(first.start({}), SingleInstance::Role::First);

    QSignalSpy activated(&first, &SingleInstance::activated);
    EXPECT_EQ(startLater(folder, {"/x.wav"}), SingleInstance::Role::Handed);
    EXPECT_EVENTUALLY_EQ(activated.size(), 1);
}

// A copy that holds the lock but does not answer (still starting, or hung)
// does not keep a later copy waiting: it gives up with a message.
TEST_F(SingleInstanceTest, ALaterCopyGivesUpOnAFirstCopyThatDoesNotAnswer) {
    SingleInstance probe(kName, folder);
    QLockFile held(probe.lockPath());
    ASSERT_TRUE(held.tryLock(0));
    for (const bool listening : {false, true}) {
        SCOPED_TRACE(listening ? "listening, never answering" : "not listening");
        QLocalServer mute;
        if (listening) {
            ASSERT_TRUE(mute.listen(probe.socketPath()));
        }
        LaterCopy later(folder, {"/a.wav"});
        ASSERT_TRUE(later.finish());
        EXPECT_EQ(later.error,
                  "Another copy holds " + probe.lockPath().toStdString() + " but does not answer");
    }
}

// A window that adds the handed-over files runs the event loop between them,
// and the later copy closes its connection meanwhile: its socket must not be
// freed under the signal that delivered the files. Copies also come back to
// back, as a file manager starts one per selection.
TEST_F(SingleInstanceTest, AReceiverThatRunsTheEventLoopLosesNothing) {
    SingleInstance first(kName, folder);
    ASSERT_EQ(first.start({}), SingleInstance::Role::First);
    QStringList received;
    QObject::connect(&first, &SingleInstance::activated, [&](const QStringList& files) {
        for (const QString& file : files) {
            received << file;
            // As adding a file does: the loop runs until the later copy has
            // hung up and its connection is gone.
            (void)QTest::qWaitFor([&] { return first.connectionCount() == 0; }, 200);
        }
    });
    QStringList sent;
    for (int round = 0; round < 12; ++round) {
        std::vector<std::unique_ptr<LaterCopy>> copies;
        const int together = round % 3 + 1;
        for (int copy = 0; copy < together; ++copy) {
            QStringList files;
            for (char letter = 'a'; letter <= 'h'; ++letter) {
                files << QString("/music/%1-%2-%3.wav").arg(round).arg(copy).arg(letter);
            }
            copies.push_back(std::make_unique<LaterCopy>(folder, files));
            sent << files;
        }
        for (auto& copy : copies) {
            ASSERT_TRUE(copy->finish());
            EXPECT_EQ(copy->error, "");
            EXPECT_EQ(copy->role, SingleInstance::Role::Handed);
        }
    }
    EXPECT_EVENTUALLY_EQ(received.size(), sent.size());
    // Copies started together may arrive in either order; none is lost or twice.
    std::sort(received.begin(), received.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(received, sent);
    EXPECT_EVENTUALLY_EQ(first.connectionCount(), 0);
}

// Connections that are not a later copy of ours are closed, and the first
// copy answers a real one afterwards.
TEST_F(SingleInstanceTest, StrangersOnTheSocketAreClosed) {
    SingleInstance::Limits limits;
    limits.messageBytes = 1024;
    limits.idleMs = 60000;
    SingleInstance first(kName, folder, limits);
    ASSERT_EQ(first.start({}), SingleInstance::Role::First);
    QSignalSpy activated(&first, &SingleInstance::activated);

    QByteArray framedBillions;
    {
        QByteArray countOfBillions;
        QDataStream body(&countOfBillions, QIODevice::WriteOnly);
        body << quint32(0x56524e31) << quint32(4e9);
        QDataStream frame(&framedBillions, QIODevice::WriteOnly);
        frame << countOfBillions;
    }
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"garbage", QByteArray("\x00\x00\x00\x08garbage!", 12)},
        {"another magic", framed(0x12345678, {"/a.wav"})},
        {"a count of paths beyond the bytes sent", framedBillions},
        {"a length beyond the bound", QByteArray("\x00\x10\x00\x00", 4)},
        {"a null message", QByteArray("\xff\xff\xff\xff", 4)},
        {"more than the bound sent", framed(0x56524e31, {QString(600, 'x')})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket stranger;
        stranger.connectToServer(first.socketPath());
        ASSERT_TRUE(stranger.waitForConnected(2000));
        stranger.write(c.bytes);
        stranger.flush();
        EXPECT_EVENTUALLY_EQ(stranger.state(), QLocalSocket::UnconnectedState);
        EXPECT_EQ(stranger.readAll(), "");
    }
    EXPECT_EQ(activated.size(), 0);
    EXPECT_EQ(startLater(folder, {"/y.wav"}), SingleInstance::Role::Handed);
    EXPECT_EVENTUALLY_EQ(activated.size(), 1);
}

// However many connect, the first copy keeps a bounded number open, drops the
// idle ones and holds a bounded number of bytes, and a real copy still gets
// through.
TEST_F(SingleInstanceTest, ConnectionsAreBoundedInNumberIdleTimeAndBytes) {
    SingleInstance::Limits limits;
    limits.connections = 4;
    limits.messageBytes = 1000;
    limits.idleMs = 60000;
    auto first = std::make_unique<SingleInstance>(kName, folder, limits);
    ASSERT_EQ(first->start({}), SingleInstance::Role::First);
    QSignalSpy activated(first.get(), &SingleInstance::activated);

    // In number: the oldest go, so idle ones cannot keep a real copy out.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 10; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(first->socketPath());
        ASSERT_TRUE(idle.back()->waitForConnected(2000));
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EVENTUALLY_EQ(idle[i]->state(), QLocalSocket::UnconnectedState);
    }
    EXPECT_EQ(first->connectionCount(), 4);
    EXPECT_EQ(startLater(folder, {"/after-many.wav"}), SingleInstance::Role::Handed);
    EXPECT_EVENTUALLY_EQ(activated.size(), 1);

    // In bytes: partial messages that together pass twice the bound.
    idle.clear();
    EXPECT_EVENTUALLY_EQ(first->connectionCount(), 0);
    QByteArray partial("\x00\x00\x03\xe8", 4);  // 1000 bytes announced
    partial.append(QByteArray(700, 'x'));
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(first->socketPath());
        ASSERT_TRUE(idle.back()->waitForConnected(2000));
        idle.back()->write(partial);
        idle.back()->flush();
        EXPECT_EVENTUALLY_EQ(first->connectionCount(), i + 1);
    }
    // Whichever is read last is one too many.
    EXPECT_EVENTUALLY_EQ(std::count_if(idle.begin(), idle.end(),
                                       [](const auto& socket) {
                                           return socket->state() == QLocalSocket::UnconnectedState;
                                       }),
                         1);
    EXPECT_EQ(first->connectionCount(), 2);

    // In time: a connection that sends nothing more is closed.
    idle.clear();
    EXPECT_EVENTUALLY_EQ(first->connectionCount(), 0);
    first.reset();
    limits.idleMs = 100;
    first = std::make_unique<SingleInstance>(kName, folder, limits);
    ASSERT_EQ(first->start({}), SingleInstance::Role::First);
    for (const QByteArray& sent : {QByteArray(), partial}) {
        QLocalSocket silent;
        silent.connectToServer(first->socketPath());
        ASSERT_TRUE(silent.waitForConnected(2000));
        silent.write(sent);
        silent.flush();
        EXPECT_EVENTUALLY_EQ(silent.state(), QLocalSocket::UnconnectedState);
    }
    EXPECT_EQ(first->connectionCount(), 0);
    QSignalSpy later(first.get(), &SingleInstance::activated);
    EXPECT_EQ(startLater(folder, {"/after-idle.wav"}), SingleInstance::Role::Handed);
    EXPECT_EVENTUALLY_EQ(later.size(), 1);

    // A later copy with more than a message holds is told so at once.
    LaterCopy tooMany(folder, QStringList(20, QString(100, 'x')), limits);
    ASSERT_TRUE(tooMany.finish());
    EXPECT_NE(tooMany.error.find("Cannot hand 20 files over to the running copy"),
              std::string::npos)
        << tooMany.error;
}

// The listening socket closes when a connection comes while the process has
// no file descriptor left; once there are again, it listens again.
TEST_F(SingleInstanceTest, TheSocketListensAgainAfterFileDescriptorsRanOut) {
    SingleInstance::Limits limits;
    limits.relistenMs = 20;
    SingleInstance first(kName, folder, limits);
    ASSERT_EQ(first.start({}), SingleInstance::Role::First);

    // The caller's socket is made before the descriptors run out.
    const int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(caller, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(first.socketPath());
    ASSERT_LT(path.size(), qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ::close(probe);
    rlimit low = old;
    low.rlim_cur = rlim_t(probe) + 8;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
        fillers.push_back(fd);
    }
    const bool ranOut = errno == EMFILE;
    const bool connected =
        ::connect(caller, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const bool closed = QTest::qWaitFor([&] { return !first.listening(); }, 5000);
    for (const int fd : fillers) {
        ::close(fd);
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    ::close(caller);
    ASSERT_TRUE(ranOut);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(closed);

    EXPECT_EVENTUALLY_TRUE(first.listening());
    QSignalSpy activated(&first, &SingleInstance::activated);
    EXPECT_EQ(startLater(folder, {"/z.wav"}), SingleInstance::Role::Handed);
    EXPECT_EVENTUALLY_EQ(activated.size(), 1);
}

}  // namespace
}  // namespace varnel::gui
