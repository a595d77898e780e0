// The main window at other sizes than the skin's: the list takes the room, the
// place is remembered, and every window fits a small screen.
#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <fstream>

#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "main/JobListModel.h"
#include "main/JobListView.h"
#include "settings/Tfm_set.h"
#include "tags/Tfm_id3.h"

namespace fs = std::filesystem;

namespace varnel::gui::test {
namespace {

struct MainWindowSize : MainWindowFixture {
    void openSkinned() {
        open();
        if (main->plainFace()) {
            GTEST_SKIP() << "the default skin is not built";
        }
    }
    QRect skinButton(const char* name) {
        auto* button = main->Skin1->findChild<QAbstractButton*>(QLatin1String(name));
        return button ? button->geometry() : QRect();
    }
    void writeSettings(const std::string& text) {
        fs::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << text;
    }
};

TEST_F(MainWindowSize, TheListTakesTheRoomOfALargerWindow) {
    openSkinned();
    const QSize design = main->size();
    ASSERT_EQ(design, QSize(522, 419));
    std::vector<int> columns;
    for (int c = 0; c < JobListModel::ColumnCount; ++c) {
        columns.push_back(main->lv->columnWidth(c));
    }
    const QRect list = main->lv->geometry();
    const QRect format = main->scmb->geometry();
    const QRect folder = main->ed_dir->geometry();
    const QRect convert = skinButton("b_Convert");
    const QRect add = skinButton("b_Add");

    main->resize(design + QSize(200, 100));
    ASSERT_EVENTUALLY_EQ(main->lv->geometry(), list.adjusted(0, 0, 200, 100));
    EXPECT_EQ(main->scmb->geometry(), format.translated(0, 100));
    EXPECT_EQ(main->ed_dir->geometry(), folder.adjusted(0, 100, 200, 100));
    EXPECT_EQ(skinButton("b_Convert"), convert.translated(200, 100));
    EXPECT_EQ(skinButton("b_Add"), add.translated(200, 100));
    EXPECT_EQ(main->lb_progress->width(), 437 + 200);
    // Title and Path share the growth; the others keep their widths.
    EXPECT_EQ(main->lv->columnWidth(JobListModel::TitleColumn), columns[0] + 100);
    EXPECT_EQ(main->lv->columnWidth(JobListModel::PathColumn), columns[1] + 100);
    for (int c : {JobListModel::TimeColumn, JobListModel::SizeColumn, JobListModel::StatusColumn}) {
        EXPECT_EQ(main->lv->columnWidth(c), columns[static_cast<std::size_t>(c)]) << c;
    }

    // A full bar spans the grown bar; half of it rounds as before.
    addFiles({tone("a.wav")});
    convertWith([&] {
        main->ShowProgress(10000);
        EXPECT_EQ(main->progressWidth(), 437 + 200);
        main->ShowProgress(5000);
        EXPECT_EQ(main->progressWidth(), 319);
        main->StopConverting();
    });

    // Back at the skin's size, everything is where it was.
    main->resize(design);
    ASSERT_EVENTUALLY_EQ(main->lv->geometry(), list);
    for (int c = 0; c < JobListModel::ColumnCount; ++c) {
        EXPECT_EQ(main->lv->columnWidth(c), columns[static_cast<std::size_t>(c)]) << c;
    }
    EXPECT_EQ(skinButton("b_Convert"), convert);
}

TEST_F(MainWindowSize, ThePlaceIsRememberedAndRestoredOnAVisibleScreenOnly) {
    openSkinned();
    // Whatever frame the platform draws around the window lies on the screen too.
    const QMargins frame(main->geometry().left() - main->frameGeometry().left(),
                         main->geometry().top() - main->frameGeometry().top(),
                         main->frameGeometry().right() - main->geometry().right(),
                         main->frameGeometry().bottom() - main->geometry().bottom());
    const QRect screen = main->screen()->availableGeometry().marginsRemoved(frame);
    ASSERT_GE(screen.width(), 700);
    ASSERT_GE(screen.height(), 500);
    const QRect first = main->geometry();
    main->setGeometry(QRect(40, 30, 640, 480));
    ASSERT_EVENTUALLY_EQ(main->geometry(), QRect(40, 30, 640, 480));
    closeAll();
    const std::string saved = varnel::test::readFile(settingsFile());
    EXPECT_NE(saved.find("[Window]\nLeft=40\nTop=30\nWidth=640\nHeight=480\nMaximized=0\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[Fade]"), std::string::npos) << "written in the same rewrite";
    open();
    EXPECT_EVENTUALLY_EQ(main->geometry(), QRect(40, 30, 640, 480));
    closeAll();

    struct Case {
        std::string window;
        QRect expected;
    };
    const int right = screen.right() + 1;
    const int bottom = screen.bottom() + 1;
    const std::string wide = std::to_string(screen.width() + 900);
    const Case cases[] = {
        // On no screen: the usual place.
        {"Left=5000\nTop=5000\nWidth=600\nHeight=450", first},
        {"Left=-3000\nTop=20\nWidth=600\nHeight=450", first},
        // Larger than the screen: as large as it is, whole on it.
        {"Left=-400\nTop=0\nWidth=" + wide + "\nHeight=450",
         QRect(screen.left(), screen.top(), screen.width(), 450)},
        // Hanging over the edge: moved onto the screen.
        {"Left=500\nTop=300\nWidth=522\nHeight=419",
         QRect(std::min(500, right - 522), std::min(300, bottom - 419), 522, 419)},
        // Smaller than the skin allows: the smallest size.
        {"Left=10\nTop=10\nWidth=100\nHeight=100", QRect(10, 10, 522, 419)},
        {"Left=10\nTop=10\nWidth=100", first},
        // Nonsense is not used.
        {"Left=10\nTop=10\nWidth=-5\nHeight=99999999999", first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        writeSettings("[Window]\n" + c.window + "\n");
        open();
        EXPECT_EVENTUALLY_EQ(main->geometry(), c.expected);
        closeAll();
    }
    // The nonsense was named, not used in silence.
    EXPECT_TRUE(dialogs.informations.join('\n').contains("Width"))
        << dialogs.informations.join('\n').toStdString();

    writeSettings("[Window]\nLeft=40\nTop=30\nWidth=600\nHeight=450\nMaximized=1\n");
    open();
    EXPECT_EVENTUALLY_TRUE(main->isMaximized());
    main->showNormal();
    EXPECT_EVENTUALLY_EQ(main->geometry(), QRect(40, 30, 600, 450));
}

// Run by ctest also on a 1280 x 800 screen at twice the size, where the
// skin's 522 x 419 does not fit 400 pixels of height.
TEST_F(MainWindowSize, EveryWindowFitsTheScreen) {
    QtUserDialogs realDialogs;
    openSkinned();
    Tfm_id3 tagEditor(main->session().jobs(), main.get());
    Tfm_set settings(main->session().settings(), main->session().converter().fades(), realDialogs,
                     main.get());
    main->setTagEditor(&tagEditor);
    main->setSettingsDialog(&settings);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Varnel"),
                    QStringLiteral("Please stop converting first!"), QMessageBox::Ok, main.get());

    const QRect room = main->screen()->availableGeometry();
    const auto fits = [&](QWidget* window, const char* what) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << what;
        QCoreApplication::processEvents();
        EXPECT_TRUE(room.contains(window->frameGeometry()))
            << what << ": " << window->frameGeometry().x() << "," << window->frameGeometry().y()
            << " " << window->frameGeometry().width() << "x" << window->frameGeometry().height()
            << " on " << room.width() << "x" << room.height();
        // Its layout has the room it needs.
        if (window->layout() != nullptr) {
            EXPECT_GE(window->width(), window->layout()->minimumSize().width()) << what;
            EXPECT_GE(window->height(), window->layout()->minimumSize().height()) << what;
        }
    };
    fits(main.get(), "main window");
    // The list gave up the room; nothing of the window lies outside it.
    EXPECT_EQ(main->lv->height(), 201 - (419 - main->height()));
    const QRect face = main->rect();
    for (QWidget* control : {static_cast<QWidget*>(main->lv), static_cast<QWidget*>(main->scmb),
                             static_cast<QWidget*>(main->ed_dir)}) {
        EXPECT_TRUE(face.contains(control->geometry())) << control->objectName().toStdString();
    }
    EXPECT_TRUE(face.contains(skinButton("b_Convert")));
    fits(&settings, "settings dialog");
    settings.hide();
    fits(&tagEditor, "tag editor");
    tagEditor.hide();
    fits(chooser.get(), "folder chooser");
    chooser->hide();
    fits(about.get(), "about box");
    about->hide();
    fits(&box, "message box");
    box.hide();
    main->setTagEditor(editor.get());
    main->setSettingsDialog(settingsDialog.get());
}

}  // namespace
}  // namespace varnel::gui::test
