#include <atomic>
#include <thread>

#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "base/Error.h"
#include "instance/SingleInstance.h"

namespace varnel::gui::test {
namespace {

using HandOver = MainWindowFixture;

const QString kName = "Varnel V1.01";

// A later copy of the program, in a thread of its own, since it waits for the
// window's answer while this thread runs the window.
bool startLater(const QString& folder, const QStringList& files) {
    std::atomic<bool> done = false;
    bool handed = false;
    std::thread later([&] {
        SingleInstance copy(kName, folder);
        try {
            handed = copy.start(files) == SingleInstance::Role::Handed;
        } catch (const Error& e) {
            ADD_FAILURE() << e.what();
        }
        done = true;
    });
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, 10000);
    later.join();
    return ended && handed;
}

// A file manager's "Open with" on a selection starts one copy with all the
// files; the window adds them one by one, running the event loop between them
// while the copy hangs up. Rounds follow one another at once.
TEST_F(HandOver, SelectionsHandedOverAgainAndAgainAreAllAdded) {
    open();
    const QString folder = path("run");
    SingleInstance first(kName, folder);
    ASSERT_EQ(first.start({}), SingleInstance::Role::First);
    QObject::connect(&first, &SingleInstance::activated, main.get(),
                     [this](const QStringList& files) { main->handOver(files); });
    QStringList selection;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        selection << tone(std::string(name) + ".wav", 0.2);
    }
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(startLater(folder, selection)) << "round " << round;
    }
    EXPECT_EVENTUALLY_EQ(main->session().jobs().count(), kRounds * selection.size());
    for (int row = 0; row < main->session().jobs().count(); ++row) {
        EXPECT_EQ(main->session().jobs().row(row).caption,
                  QFileInfo(selection[row % selection.size()]).fileName().toStdString());
    }
    EXPECT_EQ(dialogs.informations, QStringList{});
    EXPECT_EQ(dialogs.errors, QStringList{});
}

// A path with a NUL cannot name a file; the box says so and shows the path
// whole, the NUL written out, instead of cutting it off there.
TEST_F(HandOver, APathWithANulIsRefusedAndShownWhole) {
    open();
    const QString good = tone("good.wav");
    const QString withNul = path("src/bad") + QChar(0) + "tail.wav";
    main->handOver({good, withNul});
    EXPECT_EVENTUALLY_EQ(main->session().jobs().count(), 1);
    EXPECT_EQ(dialogs.informations,
              QStringList{path("src/bad") + "\\0tail.wav: the name holds a NUL character"});
}

}  // namespace
}  // namespace varnel::gui::test
