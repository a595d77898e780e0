/*
 * Checks that a second SingleInstance, created with the same name and folder, reports Handed and
 * passes its argument list to the first copy. The first copy then emits activated with that list.
 * The tests also cover a lock file and socket file left behind, which the first copy takes over,
 * and unexpected bytes on the socket, which it ignores without stopping its answers to later
 * copies. Each later copy is started through startLater, because the first copy's event loop must
 * run on this thread.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "main/SingleInstance.h"

namespace varnel::gui {
namespace {

// A later copy runs in a thread of its own, since it waits for the first
// copy's answer while this thread runs the first copy's event loop.
SingleInstance::Role startLater(const QString& folder, const QStringList& arguments) {
    // done is atomic because the worker writes it while this thread polls it; role is read only
    // after join, which orders the worker's write before the read.
    std::atomic<bool> done = false;
    SingleInstance::Role role = SingleInstance::Role::First;
    std::thread later([&] {
        SingleInstance second("Varnel V1.01", folder);
        role = second.start(arguments);
        done = true;
    });
    // Runs this thread's event loop in 10 ms steps, up to 10000 ms, so the first copy can accept
    // and answer; join then waits whether or not done was seen.
    for (int waited = 0; !done && waited < 10000; waited += 10) {
        QTest::qWait(10);
    }
    later.join();
    return role;
}

TEST(SingleInstance, LaterCopiesHandTheirArgumentsToTheFirst) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    SingleInstance first("Varnel V1.01", folder);
    ASSERT_EQ(first.start({}), SingleInstance::Role::First);
    QSignalSpy activated(&first, &SingleInstance::activated);

    EXPECT_EQ(startLater(folder, {}), SingleInstance::Role::Handed);
    // A space, a non-ASCII letter and an embedded newline make list equality show that arguments
    // arrive unsplit and unaltered.
    const QStringList files = {"/music/a b.mp3", "/music/ü\nnewline.ogg", "/music/folder"};
    EXPECT_EQ(startLater(folder, files), SingleInstance::Role::Handed);
    QTRY_COMPARE(activated.size(), 2);
    // A hand-over with no arguments still emits activated, carrying an empty list.
    EXPECT_EQ(activated[0][0].toStringList(), QStringList{});
    EXPECT_EQ(activated[1][0].toStringList(), files);
}

TEST(SingleInstance, ALockAndSocketLeftByACrashedCopyAreTakenOver) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    SingleInstance first("Varnel V1.01", folder);
    // A lock naming a process that does not run, and a socket file nobody listens on.
    QFile lock(first.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\nvarnel\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    test::writeFile(first.socketPath().toStdString(), "");
    EXPECT_EQ(first.start({}), SingleInstance::Role::First);

    QSignalSpy activated(&first, &SingleInstance::activated);
    EXPECT_EQ(startLater(folder, {"/x.wav"}), SingleInstance::Role::Handed);
    QTRY_COMPARE(activated.size(), 1);
}

TEST(SingleInstance, StrangersOnTheSocketAreIgnored) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    SingleInstance first("Varnel V1.01", folder);
    ASSERT_EQ(first.start({}), SingleInstance::Role::First);
    QSignalSpy activated(&first, &SingleInstance::activated);
    QLocalSocket stranger;
    stranger.connectToServer(first.socketPath());
    ASSERT_TRUE(stranger.waitForConnected(2000));
    stranger.write(QByteArray("\x00\x00\x00\x08garbage!", 12));
    stranger.flush();
    // Gives the first copy 200 ms to read the stranger's bytes before checking that activated
    // stayed at zero.
    QTest::qWait(200);
    EXPECT_EQ(activated.size(), 0);
    // The first copy still answers a real one afterwards.
    EXPECT_EQ(startLater(folder, {"/y.wav"}), SingleInstance::Role::Handed);
}

}  // namespace
}  // namespace varnel::gui
