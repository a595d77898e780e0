// The skin control on a real window, offscreen: drawing, looks, clicks, moves.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "TestSkin.h"
#include "TestSupport.h"
#include "skinfile/TSkin.h"

using namespace varnel;
using gui::SkinObject;
using gui::SkinRect;
using gui::TSkin;

namespace {

class SkinnedWindow : public ::testing::Test {
protected:
    // The order matters: LoadSkin reads the file, ApplySkin attaches the skin to the window, and
    // only after ApplySkinForm is there a form for GetFormObject to return.
    void SetUp() override {
        file = test::writeSkin(dir / "test.dll", test::smallSkinEntries());
        skin = new TSkin(&window);
        skin->LoadSkin(QString::fromStdString(file));
        skin->ApplySkin(&window);
        skin->ApplySkinForm(&window, "Main");
        form = skin->GetFormObject(&window);
        window.move(100, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Renders into an image of the window's size times ratio, with that device pixel ratio set. At
    // 2.0, a 200 x 100 window yields 400 x 200 pixels and the double-resolution pictures come into
    // play. The transparent fill keeps unpainted pixels from holding leftover data.
    QImage face(qreal ratio = 1.0) {
        QImage image(window.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        window.render(&image);
        return image;
    }
    // Renders the whole window afresh on each call, so a pixel shows the state right after
    // SetRect, Redraw or SetEnabled.
    QColor at(int x, int y) { return face().pixelColor(x, y); }
    // Skin buttons are children of the skin widget, named after their objects; an unknown name
    // gives null.
    QAbstractButton* button(const char* name) {
        return skin->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // Declared first so it is destroyed last, after the window and its skin.
    test::TempDir dir;
    std::string file;
    QWidget window;
    // Parented to the window, which deletes it; the fixture only points at it.
    TSkin* skin = nullptr;
    gui::SkinForm* form = nullptr;
};

// Builds the event by hand so the held buttons can be chosen freely, such as a move with NoButton
// right after a press. The global position comes from the widget's current place on screen.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const QPoint global = widget->mapToGlobal(local);
    QMouseEvent event(type, QPointF(local), QPointF(global), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

// The description's "rect = 10 30 40 20" is x, y, width, height, while SkinRect holds edges: right
// 10 + 40 = 50, bottom 30 + 20 = 50. Nine objects match the nine object sections of "Main".
TEST_F(SkinnedWindow, WindowTakesTheFormsSizeFramelessWithObjectsByName) {
    EXPECT_EQ(window.size(), QSize(200, 100));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(skin->geometry(), QRect(0, 0, 200, 100));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objects().size(), 9u);
    EXPECT_EQ(form->FindObject("nothing"), nullptr);
    EXPECT_EQ(form->FindObject("OK"), nullptr);  // names compare exactly
    SkinObject* ok = form->FindObject("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetName(), "ok");
    EXPECT_EQ(ok->GetRect(), (SkinRect{10, 30, 50, 50}));
    // A null widget and a widget the skin was never applied to both give no form.
    EXPECT_EQ(skin->GetFormObject(nullptr), nullptr);
    QWidget stranger;
    EXPECT_EQ(skin->GetFormObject(&stranger), nullptr);
    // formSize reads another form's size without applying it.
    EXPECT_EQ(skin->formSize("Second"), QSize(100, 50));

    // Another form of the same skin resizes the window and brings its own objects.
    skin->ApplySkinForm(&window, "Second");
    EXPECT_EQ(window.size(), QSize(100, 50));
    EXPECT_TRUE(skin->GetFormObject(&window)->objects().empty());
}

TEST_F(SkinnedWindow, PaintsBackgroundButtonsLabelsAndBar) {
    const QImage image = face();
    // (5, 25) lies outside every object, and (30, 40) is inside "ok" (x 10 to 49, y 30 to 49). The
    // bar spans x 10 to 109, so column 109 is its last and 111 is background.
    EXPECT_EQ(image.pixelColor(5, 25), test::kBackground);
    EXPECT_EQ(image.pixelColor(30, 40), test::kNormal);
    EXPECT_EQ(image.pixelColor(60, 75), test::kBar);
    EXPECT_EQ(image.pixelColor(109, 75), test::kBar);
    EXPECT_EQ(image.pixelColor(111, 75), test::kBackground);
    // The label's text is drawn in the skin's label colour somewhere in its box.
    bool magenta = false;
    // Antialiased text blends into the background, so any pixel strongly red and blue with little
    // green counts. The search covers the caption's box, x 110 to 189, y 30 to 49.
    for (int y = 30; y < 50; ++y) {
        for (int x = 110; x < 190; ++x) {
            const QColor c = image.pixelColor(x, y);
            magenta = magenta || (c.red() > 200 && c.blue() > 200 && c.green() < 80);
        }
    }
    EXPECT_TRUE(magenta);
}

TEST_F(SkinnedWindow, SetRectAndRedrawResizeTheBar) {
    SkinObject* bar = form->FindObject("bar");
    SkinRect r = bar->GetRect();
    // The description's 10 70 100 10 gives right 110 and bottom 80.
    EXPECT_EQ(r, (SkinRect{10, 70, 110, 80}));
    r.right = r.left + 30;
    bar->SetRect(r);
    EXPECT_EQ(bar->GetRect(), r);
    bar->Redraw();
    QApplication::processEvents();
    // With right at 40, columns 10 to 39 are filled, so 41 and 100 now show the background.
    EXPECT_EQ(at(25, 75), test::kBar);
    EXPECT_EQ(at(39, 75), test::kBar);
    EXPECT_EQ(at(41, 75), test::kBackground);
    EXPECT_EQ(at(100, 75), test::kBackground);

    r.right = r.left;  // an empty bar
    bar->SetRect(r);
    bar->Redraw();
    // With right equal to left, nothing is drawn, not even at the first column.
    EXPECT_EQ(at(11, 75), test::kBackground);
    r.right = r.left + 100;
    bar->SetRect(r);
    bar->Redraw();
    // Growing back to full width repaints what the shorter bar had left as background.
    EXPECT_EQ(at(100, 75), test::kBar);

    // A button follows its new rectangle.
    SkinObject* ok = form->FindObject("ok");
    ok->SetRect({100, 50, 140, 60});
    ok->Redraw();
    // Edges 100, 50, 140, 60 become a widget of width 140 - 100 = 40 and height 60 - 50 = 10.
    EXPECT_EQ(button("ok")->geometry(), QRect(100, 50, 40, 10));

    SkinObject* pos = form->FindObject("pos");
    pos->SetValue(0);
    pos->Redraw();
    // A value object keeps the value it was given, with or without a Redraw.
    EXPECT_EQ(pos->value(), 0);
    pos->SetValue(7);
    EXPECT_EQ(pos->value(), 7);
}

TEST_F(SkinnedWindow, ButtonsShowHoverPressedAndDisabledLooks) {
    QAbstractButton* ok = button("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(at(30, 40), test::kNormal);

    // Positions are local to the button: (20, 10) in "ok" is (30, 40) on the skin, the very pixel
    // checked.
    QTest::mouseMove(ok, QPoint(20, 10));
    QApplication::processEvents();
    EXPECT_EQ(at(30, 40), test::kHover);
    EXPECT_EQ(at(70, 40), test::kNormal);  // the other button stays as it was

    QTest::mousePress(ok, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    // Pressed shows while the button is down; releasing over it returns to hover, not normal.
    EXPECT_EQ(at(30, 40), test::kPressed);
    QTest::mouseRelease(ok, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_EQ(at(30, 40), test::kHover);

    // (5, 90) lies outside both buttons, so leaving "ok" restores its normal picture.
    QTest::mouseMove(skin, QPoint(5, 90));
    QApplication::processEvents();
    EXPECT_EQ(at(30, 40), test::kNormal);

    // The disabled picture shows at once, and a click on a disabled button raises no OnClick.
    form->FindObject("ok")->SetEnabled(false);
    EXPECT_EQ(at(30, 40), test::kDisabled);
    QSignalSpy clicks(skin, &TSkin::OnClick);
    QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_EQ(clicks.count(), 0);
}

// OnClick's first argument is the clicked SkinObject, the same pointer FindObject returns. The
// label at (150, 40), inside its box 110 to 189 by 30 to 49, counts too.
TEST_F(SkinnedWindow, ClickCarriesTheClickedObject) {
    QSignalSpy clicks(skin, &TSkin::OnClick);
    QTest::mouseClick(button("ok"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(button("other"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A label is a skin object too.
    QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(150, 40));
    ASSERT_EQ(clicks.count(), 3);
    EXPECT_EQ(clicks[0][0].value<SkinObject*>(), form->FindObject("ok"));
    EXPECT_EQ(clicks[1][0].value<SkinObject*>()->GetName(), "other");
    EXPECT_EQ(clicks[2][0].value<SkinObject*>()->GetName(), "caption");

    // Pressed on one object and released on another is no click; neither is
    // a click on the background or a slot.
    clicks.clear();
    // Pressed on the caption, then released at (130, 75), which lies inside "pos" (x 120 to 139, y
    // 70 to 79).
    QTest::mousePress(skin, Qt::LeftButton, Qt::NoModifier, QPoint(150, 40));
    QTest::mouseRelease(skin, Qt::LeftButton, Qt::NoModifier, QPoint(130, 75));
    // The caption's right edge is 190, so (190, 50) falls just outside it on the background; (180,
    // 90) lies in the "list" slot.
    QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(190, 50));
    QTest::mouseClick(skin, Qt::LeftButton, Qt::NoModifier, QPoint(180, 90));
    EXPECT_EQ(clicks.count(), 0);
}

// The title covers x 0 to 149, y 0 to 19. A press there starts a drag that moves the window by the
// mouse's travel, here (80 - 50, 30 - 10) = (30, 20), even once the mouse leaves the title.
TEST_F(SkinnedWindow, DraggingTheTitleMovesTheWindow) {
    const QPoint start = window.pos();
    sendMouse(skin, QEvent::MouseButtonPress, QPoint(50, 10), Qt::LeftButton);
    sendMouse(skin, QEvent::MouseMove, QPoint(80, 30), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));
    sendMouse(skin, QEvent::MouseButtonRelease, QPoint(80, 30), Qt::NoButton);
    // After the release, moving the mouse moves nothing.
    const QPoint after = window.pos();
    sendMouse(skin, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    EXPECT_EQ(window.pos(), after);

    // A move that lost its release stops at the first move without the button.
    sendMouse(skin, QEvent::MouseButtonPress, QPoint(50, 10), Qt::LeftButton);
    // A move without the left button ends the drag as a release would, so the next move with the
    // button held is ignored.
    sendMouse(skin, QEvent::MouseMove, QPoint(60, 10), Qt::NoButton);
    sendMouse(skin, QEvent::MouseMove, QPoint(90, 10), Qt::LeftButton);
    EXPECT_EQ(window.pos(), after);

    // Pressing elsewhere does not move the window.
    sendMouse(skin, QEvent::MouseButtonPress, QPoint(150, 40), Qt::LeftButton);
    sendMouse(skin, QEvent::MouseMove, QPoint(170, 60), Qt::LeftButton);
    sendMouse(skin, QEvent::MouseButtonRelease, QPoint(170, 60), Qt::NoButton);
    EXPECT_EQ(window.pos(), after);
}

// The minimize and close kinds act on the window itself and raise no OnClick.
TEST_F(SkinnedWindow, WindowButtonsMinimizeAndClose) {
    QSignalSpy clicks(skin, &TSkin::OnClick);
    QTest::mouseClick(button("min"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(window.isMinimized());
    // Restored so that the close click lands on a shown window.
    window.showNormal();
    QTest::mouseClick(button("shut"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(clicks.count(), 0);
}

// Tooltip and accessible name come from the object's "tooltip" and "accessible" entries. "other"
// has only a tooltip, and its accessible name turns out to be that tooltip.
TEST_F(SkinnedWindow, ButtonsCarryTooltipsAndAccessibleNames) {
    QAbstractButton* ok = button("ok");
    EXPECT_EQ(ok->toolTip(), "Say yes");
    EXPECT_EQ(form->FindObject("ok")->toolTip(), "Say yes");
    EXPECT_EQ(form->FindObject("ok")->accessibleName(), "Confirm");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(ok);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "Confirm");
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button("other"))->text(QAccessible::Name),
              "Another");
    // Screen readers can press it.
    QSignalSpy clicks(skin, &TSkin::OnClick);
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Waits up to 2000 ms, as the press action may deliver the click through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 1; }, 2000));
}

TEST_F(SkinnedWindow, DoubleResolutionPicturesAtPixelRatioTwo) {
    const QImage twice = face(2.0);
    EXPECT_EQ(twice.size(), QSize(400, 200));
    EXPECT_EQ(twice.pixelColor(10, 50), test::kBackground2x);
    // Pictures without a double are scaled up.
    EXPECT_EQ(twice.pixelColor(60, 80), test::kNormal);
}

// Reloading rebuilds the window's form from the new file; an object whose name is still present
// keeps the same pointer.
TEST_F(SkinnedWindow, ReloadingKeepsObjectsOfTheSameName) {
    SkinObject* bar = form->FindObject("bar");
    SkinObject* ok = form->FindObject("ok");
    auto entries = test::smallSkinEntries();
    std::string text = test::smallSkinDescription();
    // Eleven is the length of "[object ok]", so only the section header is renamed, and its
    // entries now belong to "yes".
    text.replace(text.find("[object ok]"), 11, "[object yes]");
    entries["skin.ini"] = skinfile::Bytes(text.begin(), text.end());
    skin->LoadSkin(QString::fromStdString(test::writeSkin(dir / "other.dll", entries)));
    gui::SkinForm* again = skin->GetFormObject(&window);
    EXPECT_EQ(again->FindObject("bar"), bar);
    EXPECT_NE(again->FindObject("yes"), nullptr);
    EXPECT_EQ(again->FindObject("ok"), nullptr);
    // The object the new skin lacks stays safe to use.
    EXPECT_EQ(ok->GetName(), "ok");
    // The dropped object keeps its name but reports an empty rect, and SetRect and Redraw on it
    // still return normally.
    EXPECT_EQ(ok->GetRect(), SkinRect{});
    ok->SetRect({1, 2, 3, 4});
    ok->Redraw();
}

// The form's outline shapes the window: rectangular, rounded corners, or the
// opaque pixels of a picture; loading another skin takes its outline.
TEST(SkinOutline, ShapesTheWindowAsTheSkinSays) {
    test::TempDir dir;
    // Only the right half, x 100 to 199, is opaque, so a mask outline must keep that half and drop
    // the left.
    QImage halfImage(200, 100, QImage::Format_ARGB32);
    halfImage.fill(Qt::transparent);
    for (int y = 0; y < 100; ++y) {
        for (int x = 100; x < 200; ++x) {
            halfImage.setPixelColor(x, y, Qt::black);
        }
    }
    QByteArray halfPng;
    QBuffer buffer(&halfPng);
    buffer.open(QIODevice::WriteOnly);
    halfImage.save(&buffer, "PNG");

    struct Case {
        const char* outline;
        std::vector<QPoint> inside;
        std::vector<QPoint> outside;
    };
    // Empty point lists mean the window must have no mask at all. "round 12" cuts all four
    // corners, so (1, 1) falls outside while (12, 1) stays inside.
    const Case cases[] = {
        {"", {}, {}},  // no outline: no mask
        {"outline = rectangle\n", {}, {}},
        {"outline = round 12\n",
         {{100, 50}, {100, 0}, {0, 50}, {199, 50}, {12, 1}},
         {{0, 0}, {199, 0}, {0, 99}, {199, 99}, {1, 1}}},
        {"outline = mask half.png\n",
         {{100, 0}, {150, 50}, {199, 99}},
         {{0, 0}, {50, 50}, {99, 99}}},
    };
    QWidget window;
    // All cases load over one window, so each case also checks that the outline before it is
    // cleared.
    TSkin* skin = new TSkin(&window);
    window.show();
    // Each case loads over the one before: a rectangle after a round window
    // loses the rounding.
    for (const char* order : {"forward", "back"}) {
        std::vector<const Case*> list;
        for (const Case& c : cases) {
            list.push_back(&c);
        }
        if (std::string(order) == "back") {
            std::reverse(list.begin(), list.end());
        }
        int n = 0;
        for (const Case* c : list) {
            SCOPED_TRACE(std::string(order) + ": " + (*c->outline ? c->outline : "none"));
            auto entries = test::smallSkinEntries();
            std::string text = test::smallSkinDescription();
            const std::string size = "size = 200 100\n";
            // The outline line goes right after the first "size = 200 100" line, which belongs to
            // form Main.
            text.insert(text.find(size) + size.size(), c->outline);
            entries["skin.ini"] = skinfile::Bytes(text.begin(), text.end());
            entries["half.png"] = skinfile::Bytes(halfPng.begin(), halfPng.end());
            // Each step gets a fresh name, forward0 to back3, so each load reads its own file.
            const std::string file =
                test::writeSkin(dir / (std::string(order) + std::to_string(n++) + ".dll"), entries);
            skin->LoadSkin(QString::fromStdString(file));
            skin->ApplySkin(&window);
            skin->ApplySkinForm(&window, "Main");
            ASSERT_EQ(window.size(), QSize(200, 100));
            const QRegion mask = window.mask();
            // An empty region means no mask is set, so the whole rectangle shows.
            if (c->inside.empty()) {
                EXPECT_TRUE(mask.isEmpty()) << "the whole window shows";
            }
            for (const QPoint& p : c->inside) {
                EXPECT_TRUE(mask.contains(p)) << p.x() << ", " << p.y();
            }
            for (const QPoint& p : c->outside) {
                EXPECT_FALSE(mask.contains(p)) << p.x() << ", " << p.y();
            }
        }
    }
}

// An outline of countless pieces would break the connection to the display
// server; the window keeps its rectangle, and the skin is named in a warning.
TEST(SkinOutline, AnOutlineOfCountlessPiecesKeepsTheRectangle) {
    test::TempDir dir;
    // Pixels are opaque where x + y is odd, so no two opaque pixels touch. Covering them takes 100
    // rectangles per row, 10,000 in all.
    QImage checker(200, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            checker.setPixelColor(x, y, (x + y) % 2 ? Qt::black : Qt::transparent);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    checker.save(&buffer, "PNG");
    auto entries = test::smallSkinEntries();
    std::string text = test::smallSkinDescription();
    const std::string size = "size = 200 100\n";
    text.insert(text.find(size) + size.size(), "outline = mask checker.png\n");
    entries["skin.ini"] = skinfile::Bytes(text.begin(), text.end());
    entries["checker.png"] = skinfile::Bytes(png.begin(), png.end());
    const std::string file = test::writeSkin(dir / "checker.dll", entries);

    // Static because the handler is a plain function pointer, and a lambda converted to one cannot
    // capture. Cleared because a static outlives a single run of the test.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Only warnings that mention the outline are kept, so other Qt warnings don't disturb
            // the count.
            if (type == QtWarningMsg && text.contains(QLatin1String("outline"))) {
                warnings << text;
            }
        });
    QWidget window;
    TSkin* skin = new TSkin(&window);
    window.show();
    skin->LoadSkin(QString::fromStdString(file));
    skin->ApplySkin(&window);
    skin->ApplySkinForm(&window, "Main");
    // The previous handler is restored before any check, so failures go through the usual output.
    qInstallMessageHandler(previous);

    // An empty mask means the window keeps its whole rectangle; on failure, the number of pieces
    // is printed.
    EXPECT_TRUE(window.mask().isEmpty()) << window.mask().rectCount() << " pieces";
    ASSERT_EQ(warnings.size(), 1) << warnings.join("\n").toStdString();
    EXPECT_TRUE(
        warnings[0].startsWith(QString::fromStdString(file) + ": the outline \"checker.png\""))
        << warnings[0].toStdString();
}

TEST(TSkinLabel, DrawsItsCaptionInTheSkinsLook) {
    test::TempDir dir;
    // The label has no parent here and no link to any skin.
    gui::TSkinLabel label;
    label.setCaption("Artist: ");
    EXPECT_EQ(label.caption(), "Artist: ");
    // The caption keeps its trailing space, while the accessible name drops it.
    EXPECT_EQ(label.accessibleName(), "Artist:");

    TSkin skin;
    skin.LoadSkin(QString::fromStdString(test::writeSkin(dir / "s.dll", test::smallSkinEntries())));
    // The skin's label font is 14 pixels, larger than the application's 12.
    QFont skinFont("DejaVu Sans");
    skinFont.setPixelSize(14);
    // The hint is the caption's advance plus 2 by the font height plus 2, measured in the skin's
    // label font, even though the label was created before that skin loaded.
    EXPECT_EQ(label.sizeHint(), QSize(QFontMetrics(skinFont).horizontalAdvance("Artist: ") + 2,
                                      QFontMetrics(skinFont).height() + 2));
    label.resize(label.sizeHint());
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Only DrawChildren is passed, without DrawWindowBackground, so any pixel the label does not
    // paint keeps the white fill.
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    bool magenta = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            magenta = magenta || (c.red() > 200 && c.blue() > 200 && c.green() < 80);
        }
    }
    EXPECT_TRUE(magenta);
    // Transparent: where there is no text the parent shows through.
    EXPECT_EQ(image.pixelColor(image.width() - 1, 0), QColor(Qt::white));
}
