// A window drawn by a skin that stretches: it resizes from its edges and by a
// double click on its title, and its objects follow their anchors.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "GuiTestSupport.h"
#include "TestSkin.h"
#include "TestSupport.h"
#include "skinfile/TSkin.h"

using namespace varnel;
using gui::SkinRect;
using gui::TSkin;

namespace {

// The small test skin with a stretch line through its middle, the close
// button kept to the top right, the list slot stretching and the bar kept to
// the bottom.
std::map<std::string, skinfile::Bytes> stretchingSkin() {
    auto entries = test::smallSkinEntries();
    std::string text = test::smallSkinDescription();
    const auto insertAfter = [&](const std::string& line, const std::string& added) {
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        text.insert(at + line.size(), added);
    };
    insertAfter("size = 200 100\n", "stretch = 100 50\n");
    insertAfter("rect = 180 0 20 20\n", "anchor = top right\n");
    insertAfter("rect = 0 60 200 40\n", "anchor = left top right bottom\n");
    insertAfter("rect = 10 70 100 10\n", "anchor = left bottom\n");
    entries["skin.ini"] = skinfile::Bytes(text.begin(), text.end());
    return entries;
}

class ResizableSkin : public ::testing::Test {
protected:
    void open(const std::map<std::string, skinfile::Bytes>& entries) {
        file = test::writeSkin(dir / "test.dll", entries);
        skin = new TSkin(&window);
        skin->LoadSkin(QString::fromStdString(file));
        skin->ApplySkin(&window);
        skin->ApplySkinForm(&window, "Main");
        window.move(100, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    SkinRect rectOf(const char* name) {
        return skin->GetFormObject(&window)->FindObject(QString::fromLatin1(name))->GetRect();
    }
    void mouse(QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), QPointF(skin->mapToGlobal(local)), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(skin, &event);
    }

    test::TempDir dir;
    std::string file;
    QWidget window;
    TSkin* skin = nullptr;
};

TEST_F(ResizableSkin, ObjectsAndBackgroundFollowTheWindowsSize) {
    open(stretchingSkin());
    EXPECT_EQ(window.size(), QSize(200, 100));
    EXPECT_EQ(window.minimumSize(), QSize(200, 100));
    EXPECT_GT(window.maximumWidth(), 200);
    QSignalSpy resized(skin, &TSkin::formResized);

    window.resize(300, 160);
    ASSERT_EVENTUALLY_EQ(skin->size(), QSize(300, 160));
    EXPECT_GE(resized.count(), 1);
    EXPECT_EQ(rectOf("shut"), (SkinRect{280, 0, 300, 20}));
    EXPECT_EQ(rectOf("list"), (SkinRect{0, 60, 300, 160}));
    EXPECT_EQ(rectOf("bar"), (SkinRect{10, 130, 110, 140}));
    EXPECT_EQ(rectOf("ok"), (SkinRect{10, 30, 50, 50}));
    EXPECT_EQ(skin->findChild<QAbstractButton*>("shut")->geometry(), QRect(280, 0, 20, 20));

    // The background covers the whole larger window.
    QImage face(window.size(), QImage::Format_ARGB32);
    face.fill(Qt::transparent);
    window.render(&face);
    for (const QPoint p : {QPoint(299, 159), QPoint(250, 55), QPoint(150, 25)}) {
        EXPECT_EQ(face.pixelColor(p), test::kBackground) << p.x() << ", " << p.y();
    }

    // A bar the program had moved goes back to where the skin puts it.
    gui::SkinObject* bar = skin->GetFormObject(&window)->FindObject("bar");
    bar->SetRect(SkinRect{10, 130, 20, 140});
    window.resize(320, 160);
    ASSERT_EVENTUALLY_EQ(skin->size(), QSize(320, 160));
    EXPECT_EQ(bar->GetRect(), (SkinRect{10, 130, 110, 140}));
    EXPECT_EQ(bar->placedRect(), (SkinRect{10, 130, 110, 140}));
    EXPECT_EQ(bar->designRect(), (SkinRect{10, 70, 110, 80}));
}

TEST_F(ResizableSkin, ASkinThatDoesNotStretchKeepsItsSize) {
    open(test::smallSkinEntries());
    EXPECT_EQ(window.minimumSize(), QSize(200, 100));
    EXPECT_EQ(window.maximumSize(), QSize(200, 100));
    // Its title bar takes no double click, its edges no drag.
    mouse(QEvent::MouseButtonDblClick, QPoint(50, 10), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(window.isMaximized());
    mouse(QEvent::MouseButtonPress, QPoint(199, 99), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(249, 139), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(249, 139), Qt::NoButton);
    EXPECT_EQ(window.size(), QSize(200, 100));
}

TEST_F(ResizableSkin, DraggingAnEdgeOrCornerResizesTheWindow) {
    open(stretchingSkin());
    const QRect start = window.geometry();
    // The offscreen platform cannot resize a window itself: the skin does.
    mouse(QEvent::MouseButtonPress, QPoint(199, 99), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(249, 139), Qt::LeftButton);
    EXPECT_EQ(window.geometry(), QRect(start.topLeft(), QSize(250, 140)));
    // Never below the smallest size.
    mouse(QEvent::MouseMove, QPoint(0, 0), Qt::LeftButton);
    EXPECT_EQ(window.geometry(), QRect(start.topLeft(), QSize(200, 100)));
    // A resize that lost its release stops at the first move without the button.
    mouse(QEvent::MouseMove, QPoint(229, 119), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(229, 119), Qt::NoButton);
    mouse(QEvent::MouseMove, QPoint(299, 199), Qt::LeftButton);
    EXPECT_EQ(window.size(), QSize(230, 120));

    // The left edge moves the window's left side.
    const QRect before = window.geometry();
    mouse(QEvent::MouseButtonPress, QPoint(0, 40), Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(-20, 10), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(-20, 10), Qt::NoButton);
    EXPECT_EQ(window.geometry(), before.adjusted(-20, 0, 0, 0));
    // The sizing cursor shows over an edge, not inside.
    mouse(QEvent::MouseMove, QPoint(1, 50), Qt::NoButton);
    EXPECT_EQ(skin->cursor().shape(), Qt::SizeHorCursor);
    mouse(QEvent::MouseMove, QPoint(80, 50), Qt::NoButton);
    EXPECT_EQ(skin->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ResizableSkin, ADoubleClickOnTheTitleMaximizesAndRestores) {
    open(stretchingSkin());
    const QRect normal = window.geometry();
    mouse(QEvent::MouseButtonPress, QPoint(50, 10), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(50, 10), Qt::NoButton);
    mouse(QEvent::MouseButtonDblClick, QPoint(50, 10), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(50, 10), Qt::NoButton);
    ASSERT_EVENTUALLY_TRUE(window.isMaximized());
    EXPECT_EVENTUALLY_EQ(window.size(), window.screen()->availableGeometry().size());
    // The close button keeps to the top right of the maximized window.
    EXPECT_EVENTUALLY_EQ(rectOf("shut").right, window.width());

    mouse(QEvent::MouseButtonDblClick, QPoint(50, 10), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(50, 10), Qt::NoButton);
    ASSERT_EVENTUALLY_TRUE(!window.isMaximized());
    EXPECT_EVENTUALLY_EQ(window.geometry(), normal);
    EXPECT_EQ(window.pos(), normal.topLeft()) << "the double click moved the window";
}

}  // namespace
