/*
 * Tests the skinned window frame. A TkalForm placed in a plain top-level widget draws a border for
 * each style, a title bar with buttons and a caption, and optionally a menu bar and a content
 * panel. It moves, resizes, maximizes and minimizes its window from mouse input sent to the bar or
 * frame. The Window helper builds a 400 x 300 form at 40,40 and finds buttons by type. Messages
 * captures the library's refusal texts, and strip loads title-bar button pictures. Tests compare
 * grabbed pixels with theme images and colours, and wait with waitFor for geometry the window
 * system applies later.
 */
#include "SkinTestSupport.h"

#include "skin/SkinLook.h"
#include "skin/SkinMessages.h"
#include "skin/TkalForm.h"
#include "skin/TkalMenuBar.h"
#include "skin/TkalMenus.h"
#include "skin/TkalTitleBar.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>

#include <memory>

using namespace varnel::skin;
using namespace varnel::skin::test;

namespace {

// The frame is a Qt child of the form and dies with it.
struct Window {
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    TkalForm* frame = nullptr;

    explicit Window(TkalUIStyle style, QSize size = {400, 300}) {
        frame = new TkalForm(form.get());
        frame->setUIStyle(style);
        form->setWindowTitle("Skinned window");
        form->move(40, 40);
        form->resize(size);
    }
    TkalTitleBar* bar() const { return frame->titleBar(); }
    // Returns the first button of the type, or nullptr when the bar has none.
    TkalTitleBarButton* button(TkalTitleBarBtnType type) const {
        for (TkalTitleBarButton* b : bar()->buttons()) {
            if (b->buttonType() == type) {
                return b;
            }
        }
        return nullptr;
    }
    // Index into buttons(), the same order buttonRects() uses, or -1 when the type is absent.
    int indexOf(TkalTitleBarBtnType type) const {
        const auto& list = bar()->buttons();
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            if (list[i]->buttonType() == type) {
                return i;
            }
        }
        return -1;
    }
};

// Captures the texts the library would show in message boxes.
struct Messages {
    QStringList texts;
    Messages() {
        // Every message from the library is appended instead of shown, so tests can count and read
        // the refusals.
        setMessageHandler([this](QWidget*, const QString& text) { texts << text; });
    }
    // The empty handler goes back before texts is destroyed, so a later message cannot reach a
    // dead object.
    ~Messages() { setMessageHandler({}); }
};

// Returns picture index of the style's title-bar button strip. The tests match button pictures
// against it by index.
QImage strip(TkalUIStyle style, int index) {
    QImage frame;
    LoadThemeFrame(style, element::TitleBarButtonImage, &frame, index, 18);
    return frame;
}

TEST(Form, BorderColourAndWidthPerStyle) {
    for (TkalUIStyle style : kBuiltInStyles) {
        SCOPED_TRACE(styleName(style).toStdString());
        Window w(style);
        showAndWait(w.form.get());
        const QImage image = grabImage(w.form.get());
        const int width = GetThemeInt(style, element::FormBorderWidthInt);
        const QColor border = bgr(GetThemeColor(style, element::FormBorderColor));
        EXPECT_EQ(w.frame->borderWidth(), width);
        const int mid = image.height() / 2;
        // For each of the border's width columns: left, right and bottom strips are all border
        // colour. The pixel just inside, checked next, is not.
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(pixel(image, x, mid), border);                       // left strip
            EXPECT_EQ(pixel(image, image.width() - 1 - x, mid), border);   // right strip
            EXPECT_EQ(pixel(image, 200, image.height() - 1 - x), border);  // bottom strip
        }
        EXPECT_NE(pixel(image, width, mid), border);
        // The frame has side and bottom borders but none on top. For width 3 that is QRect(3, 0,
        // 394, 297).
        EXPECT_EQ(w.frame->geometry(), QRect(width, 0, 400 - 2 * width, 300 - width));
        // Styles without a tile fill the frame with their background colour.
        if (style != TkalUIStyle::MacOS && style != TkalUIStyle::Protein) {
            EXPECT_EQ(pixel(image, 200, 200), bgr(GetThemeColor(style, 15)));
        }
    }
}

TEST(Form, TitleBarIsAsHighAsItsPictureAndButtonsSitFromTheRight) {
    for (TkalUIStyle style : kBuiltInStyles) {
        SCOPED_TRACE(styleName(style).toStdString());
        Window w(style);
        showAndWait(w.form.get());
        QImage left;
        LoadThemeImage(style, element::TitleBarLeftImage, &left);
        EXPECT_EQ(w.bar()->height(), left.height());
        EXPECT_EQ(w.bar()->width(), w.frame->width());

        const int offset = GetThemeInt(style, element::TitleBarButtonRightOffsetInt);
        const int top = GetThemeInt(style, element::TitleBarButtonTopInt);
        const QSize size = strip(style, 16).size();
        const auto rects = w.bar()->buttonRects();
        // Collection order: control box, close, maximize, minimize.
        int x = w.bar()->width() + offset + 1;
        for (TkalTitleBarBtnType type : {TkalTitleBarBtnType::kalClose, TkalTitleBarBtnType::kalMax,
                                         TkalTitleBarBtnType::kalMin}) {
            x -= size.width() + 1;
            EXPECT_EQ(rects[w.indexOf(type)], QRect(QPoint(x, top), size));
        }
        EXPECT_EQ(w.bar()->controlBoxRect().topLeft(),
                  QPoint(GetThemeInt(style, element::TitleBarButtonLeftOffsetInt), top));

        // The close button is drawn with its normal picture at its place.
        const QImage bar = grabImage(w.bar());
        const QImage close = strip(style, 16).convertToFormat(QImage::Format_ARGB32);
        const QRect r = rects[w.indexOf(TkalTitleBarBtnType::kalClose)];
        const QPoint centre(size.width() / 2, size.height() / 2);
        // Only an opaque centre pixel is compared. A translucent one blends with the bar behind
        // and cannot match the raw picture.
        if (qAlpha(close.pixel(centre)) == 255) {
            EXPECT_EQ(pixel(bar, r.x() + centre.x(), r.y() + centre.y()), close.pixelColor(centre));
        }
    }
}

TEST(Form, LongCaptionEndsInDotsBeforeTheLeftmostButton) {
    Window w(TkalUIStyle::WinXP, {260, 200});
    w.frame->setCaption(QString("A very long caption ").repeated(6));
    showAndWait(w.form.get());
    const QString drawn = w.bar()->drawnCaption();
    EXPECT_TRUE(drawn.endsWith("...")) << drawn.toStdString();
    // Minimize is the leftmost of the three buttons, so the dotted caption must end at or before
    // its left edge.
    const int leftmost = w.bar()->buttonRects()[w.indexOf(TkalTitleBarBtnType::kalMin)].left();
    const int right =
        w.bar()->captionLeft() + QFontMetrics(w.bar()->font()).horizontalAdvance(drawn);
    EXPECT_LE(right, leftmost);
    // The form's window title mirrors the frame's caption.
    EXPECT_EQ(w.form->windowTitle(), w.frame->caption());

    w.frame->setCaption("Short");
    EXPECT_EQ(w.bar()->drawnCaption(), "Short");
}

TEST(Form, HoverAndPressedPicturesDiffer) {
    Window w(TkalUIStyle::DeepBlue);
    showAndWait(w.form.get());
    const int close = w.indexOf(TkalTitleBarBtnType::kalClose);
    const QRect r = w.bar()->buttonRects()[close];
    const QImage normal = grabImage(w.bar()).copy(r);

    sendMouse(w.bar(), QEvent::MouseMove, r.center(), Qt::NoButton, Qt::NoButton);
    const QImage hover = grabImage(w.bar()).copy(r);
    EXPECT_EQ(w.bar()->hoveredIndex(), close);

    sendMouse(w.bar(), QEvent::MouseButtonPress, r.center(), Qt::LeftButton, Qt::LeftButton);
    const QImage pressed = grabImage(w.bar()).copy(r);
    EXPECT_TRUE(w.bar()->isPressed());

    // All three captures of the close button must differ pairwise.
    EXPECT_NE(normal, hover);
    EXPECT_NE(hover, pressed);
    EXPECT_NE(normal, pressed);

    // Releasing somewhere else does not close the window.
    sendMouse(w.bar(), QEvent::MouseButtonRelease, QPoint(100, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w.bar()->isPressed());
    EXPECT_TRUE(w.form->isVisible());

    // A click on the close button closes it.
    sendMouse(w.bar(), QEvent::MouseButtonPress, r.center(), Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.bar(), QEvent::MouseButtonRelease, r.center(), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w.form->isVisible());
}

// A title bar on no skinned frame, which never outlines its corners.
std::unique_ptr<TkalTitleBar> loneBar(TkalUIStyle style, int width) {
    auto bar = std::make_unique<TkalTitleBar>();
    bar->setUIStyle(style);
    bar->resize(width, bar->height());
    return bar;
}

// The top-left and top-right 8 x 8 pixels of a bar.
std::vector<QRgb> cornerPixels(TkalTitleBar* bar) {
    const QImage image = grabImage(bar);
    std::vector<QRgb> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            pixels.push_back(image.pixel(x, y));
            pixels.push_back(image.pixel(image.width() - 1 - x, y));
        }
    }
    return pixels;
}

TEST(Form, TopCornersAreRoundedByTheMaskAndWinXPDrawsNoOutline) {
    {
        Window w(TkalUIStyle::WinXP);
        showAndWait(w.form.get());
        EXPECT_EQ(w.frame->roundCorner(), 13);
        const QRegion mask = w.form->mask();
        // The mask cuts away both top corners but keeps the bottom ones and the middle of the top
        // edge.
        EXPECT_FALSE(mask.contains(QPoint(0, 0)));
        EXPECT_FALSE(mask.contains(QPoint(399, 0)));
        EXPECT_TRUE(mask.contains(QPoint(200, 0)));
        EXPECT_TRUE(mask.contains(QPoint(0, 299)));
        EXPECT_TRUE(mask.contains(QPoint(399, 299)));
        // WinXP draws no outline: its corners look as on a bar of no frame.
        EXPECT_EQ(cornerPixels(w.bar()),
                  cornerPixels(loneBar(TkalUIStyle::WinXP, w.bar()->width()).get()));
    }
    {
        Window w(TkalUIStyle::BlueGlass);
        showAndWait(w.form.get());
        EXPECT_EQ(w.frame->roundCorner(), 11);
        EXPECT_FALSE(w.form->mask().contains(QPoint(0, 0)));
        // BlueGlass outlines its round corners in the border colour.
        EXPECT_NE(cornerPixels(w.bar()),
                  cornerPixels(loneBar(TkalUIStyle::BlueGlass, w.bar()->width()).get()));
        const QImage bar = grabImage(w.bar());
        int dark = 0;
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) {
                const QColor c = pixel(bar, x, y);
                // A top-left pixel counts as outline when all three channels are under 60. At
                // least three such pixels are required.
                dark += c.red() < 60 && c.green() < 60 && c.blue() < 60;
            }
        }
        EXPECT_GT(dark, 2);
    }
    {
        Window w(TkalUIStyle::DeepBlue);
        showAndWait(w.form.get());
        // A style without round corners sets no mask at all.
        EXPECT_TRUE(w.form->mask().isEmpty());
    }
}

TEST(Form, DoubleClickMaximizesIntoTheWorkAreaAndBack) {
    Window w(TkalUIStyle::WinXP);
    showAndWait(w.form.get());
    const QRect normal = w.form->geometry();
    const QRect work = w.form->screen()->availableGeometry();
    TkalTitleBarButton* max = w.button(TkalTitleBarBtnType::kalMax);
    // A normal window's maximize button uses picture 7. Once maximized it switches to 10, 11 and
    // 12 for normal, hover and pressed.
    EXPECT_EQ(max->picNormal(), strip(TkalUIStyle::WinXP, 7));

    QTest::mouseDClick(w.bar(), Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_TRUE(waitFor([&] { return w.form->geometry() == work; }));
    EXPECT_TRUE(w.form->isMaximized());
    EXPECT_TRUE(max->showsRestoreGlyph());
    EXPECT_EQ(max->picNormal(), strip(TkalUIStyle::WinXP, 10));
    EXPECT_EQ(max->picMouseOn(), strip(TkalUIStyle::WinXP, 11));
    EXPECT_EQ(max->picMouseDown(), strip(TkalUIStyle::WinXP, 12));
    // The bar is 6 narrower than the work area: two WinXP side borders of 3 pixels each.
    EXPECT_EQ(w.bar()->width(), work.width() - 6);

    // A maximized window does not move when its bar is dragged.
    sendMouse(w.bar(), QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton, Qt::LeftButton);
    // While maximized, dragging the bar must leave the geometry at the work area.
    sendMouse(w.bar(), QEvent::MouseMove, QPoint(120, 60), Qt::NoButton, Qt::LeftButton);
    sendMouse(w.bar(), QEvent::MouseButtonRelease, QPoint(120, 60), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.form->geometry(), work);

    QTest::mouseDClick(w.bar(), Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_TRUE(waitFor([&] { return w.form->geometry() == normal; }));
    EXPECT_FALSE(max->showsRestoreGlyph());
    EXPECT_EQ(max->picNormal(), strip(TkalUIStyle::WinXP, 7));
}

TEST(Form, DraggingTheBarMovesTheWindow) {
    Window w(TkalUIStyle::DeepBlue);
    showAndWait(w.form.get());
    const QPoint start = w.form->pos();
    sendMouse(w.bar(), QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.bar(), QEvent::MouseMove, QPoint(90, 30), Qt::NoButton, Qt::LeftButton);
    // The window follows the mouse's delta: from (60, 10) to (90, 30) is a move of (30, 20).
    EXPECT_TRUE(waitFor([&] { return w.form->pos() == start + QPoint(30, 20); }));
    sendMouse(w.bar(), QEvent::MouseButtonRelease, QPoint(90, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(w.bar()->isPressed());

    // A move whose release went elsewhere ends at the first move without the button.
    const QPoint moved = w.form->pos();
    sendMouse(w.bar(), QEvent::MouseButtonPress, QPoint(60, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.bar(), QEvent::MouseMove, QPoint(90, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return w.form->pos() == moved + QPoint(30, 20); }));
    // A move without the left button ends the drag. Later moves, including that one, leave the
    // position where the last held move put it.
    sendMouse(w.bar(), QEvent::MouseMove, QPoint(95, 35), Qt::NoButton, Qt::NoButton);
    sendMouse(w.bar(), QEvent::MouseMove, QPoint(150, 80), Qt::NoButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.form->pos(), moved + QPoint(30, 20));
    EXPECT_FALSE(w.bar()->isPressed());
}

TEST(Form, EdgesResizeTheWindow) {
    Window w(TkalUIStyle::DeepBlue);
    showAndWait(w.form.get());
    // The right edge: a press there is the frame's, not the content's.
    QWidget* target = w.frame;
    // Form coordinates are mapped into the frame's, since events go to the frame. x 397 is three
    // pixels from the right edge of the 400-wide form.
    const QPoint onEdge = target->mapFrom(w.form.get(), QPoint(397, 150));
    sendMouse(target, QEvent::MouseMove, onEdge, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.form->cursor().shape(), Qt::SizeHorCursor);
    sendMouse(target, QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.form->cursor().shape(), Qt::ArrowCursor);
    sendMouse(target, QEvent::MouseButtonPress, onEdge, Qt::LeftButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, onEdge + QPoint(50, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, onEdge + QPoint(50, 0), Qt::LeftButton,
              Qt::NoButton);
    // Dragging the right edge by 50 widens 400 to 450 and leaves the height alone.
    EXPECT_TRUE(waitFor([&] { return w.form->width() == 450; }));
    EXPECT_EQ(w.form->height(), 300);
    // The bottom-left corner, shrinking to the minimum at most.
    const QPoint corner = target->mapFrom(w.form.get(), QPoint(2, 297));
    sendMouse(target, QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    // Dragging the bottom-left corner far right and up tries to make the window smaller than
    // allowed. It stops at minimumSize.
    sendMouse(target, QEvent::MouseMove, corner + QPoint(1000, -1000), Qt::NoButton,
              Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return w.form->size() == w.form->minimumSize(); }));

    // A resize whose release went elsewhere ends at the first move without the button.
    const QSize small = w.form->size();
    const QPoint right = target->mapFrom(w.form.get(), QPoint(small.width() - 2, 30));
    sendMouse(target, QEvent::MouseButtonPress, right, Qt::LeftButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, right + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return w.form->width() == small.width() + 40; }));
    // As with moving, the first move without the button ends the resize. Width stays at the size
    // reached while the button was held.
    sendMouse(target, QEvent::MouseMove, right + QPoint(60, 0), Qt::NoButton, Qt::NoButton);
    sendMouse(target, QEvent::MouseMove, right + QPoint(90, 0), Qt::NoButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.form->width(), small.width() + 40);
}

// A click (press and release on the same button) does the button's action:
// help and custom buttons only say they were clicked, minimize minimizes,
// maximize maximizes and restores, and a control box with a menu of its own
// pops that menu up under the bar.
TEST(Form, ButtonClicksDoTheirActions) {
    Window w(TkalUIStyle::DeepBlue);
    TkalTitleBarButton* help = w.bar()->addButton(TkalTitleBarBtnType::kalHelp);
    help->setUIStyle(TkalUIStyle::DeepBlue);
    TkalTitleBarButton* custom = w.bar()->addButton(TkalTitleBarBtnType::kalCustom);
    const QImage face = strip(TkalUIStyle::DeepBlue, 4);
    custom->setPictures(face, face, face);
    QMenu ownMenu;
    ownMenu.addAction("Own item");
    w.button(TkalTitleBarBtnType::kalControlBox)->setControlBoxMenu(&ownMenu);
    showAndWait(w.form.get());
    QSignalSpy helpSpy(w.bar(), &TkalTitleBar::helpButtonClicked);
    QSignalSpy customSpy(w.bar(), &TkalTitleBar::customButtonClicked);

    // Clicks the control box at its own rectangle, since it is placed apart from the button
    // rectangles. Other buttons use their index into buttonRects(). Returns that index for
    // comparison with the signal's argument.
    const auto click = [&](TkalTitleBarBtnType type) {
        const int index = w.indexOf(type);
        const QRect r = type == TkalTitleBarBtnType::kalControlBox
                            ? w.bar()->controlBoxRect()
                            : w.bar()->buttonRects()[static_cast<std::size_t>(index)];
        EXPECT_TRUE(r.isValid());
        sendMouse(w.bar(), QEvent::MouseButtonPress, r.center(), Qt::LeftButton, Qt::LeftButton);
        sendMouse(w.bar(), QEvent::MouseButtonRelease, r.center(), Qt::LeftButton, Qt::NoButton);
        return index;
    };

    const int helpIndex = click(TkalTitleBarBtnType::kalHelp);
    ASSERT_EQ(helpSpy.count(), 1);
    // The signal carries the clicked button's index in the bar's collection.
    EXPECT_EQ(helpSpy.at(0).at(0).toInt(), helpIndex);
    EXPECT_EQ(customSpy.count(), 0);
    const int customIndex = click(TkalTitleBarBtnType::kalCustom);
    ASSERT_EQ(customSpy.count(), 1);
    EXPECT_EQ(customSpy.at(0).at(0).toInt(), customIndex);
    EXPECT_EQ(helpSpy.count(), 1);
    // Help and custom clicks only emit signals: the window keeps its state.
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_FALSE(w.form->isMinimized());
    EXPECT_FALSE(w.form->isMaximized());

    click(TkalTitleBarBtnType::kalControlBox);
    EXPECT_TRUE(waitFor([&] { return ownMenu.isVisible(); }));
    // The control box's own menu opens at the bar's bottom-left in global coordinates, and the
    // built-in title-bar menu stays closed.
    EXPECT_EQ(ownMenu.pos(), w.bar()->mapToGlobal(QPoint(0, w.bar()->height())));
    EXPECT_FALSE(w.bar()->titleBarMenu()->isVisible());
    ownMenu.hide();

    click(TkalTitleBarBtnType::kalMax);
    EXPECT_TRUE(waitFor([&] { return w.form->isMaximized(); }));
    EXPECT_TRUE(w.button(TkalTitleBarBtnType::kalMax)->showsRestoreGlyph());
    // A second maximize click restores.
    click(TkalTitleBarBtnType::kalMax);
    EXPECT_TRUE(waitFor([&] { return !w.form->isMaximized(); }));

    click(TkalTitleBarBtnType::kalMin);
    EXPECT_TRUE(waitFor([&] { return w.form->isMinimized(); }));
}

TEST(Form, TitleBarMenuEnablesItemsByTheButtonsThere) {
    Window w(TkalUIStyle::DeepBlue);
    showAndWait(w.form.get());
    TkalTitleBarPopupMenu* menu = w.bar()->titleBarMenu();
    QStringList captions;
    for (QAction* a : menu->actions()) {
        captions << (a->isSeparator() ? "-" : a->text());
    }
    // The menu holds minimize, maximize/restore, a separator and close, with access keys N, X and
    // C.
    EXPECT_EQ(captions, QStringList({"最小化(&N)", "最大化/还原(&X)", "-", "关闭(&C)"}));

    w.bar()->removeButton(w.button(TkalTitleBarBtnType::kalMin));
    // A click on the control box pops the menu up under the bar.
    const QPoint box = w.bar()->controlBoxRect().center();
    sendMouse(w.bar(), QEvent::MouseButtonPress, box, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.bar(), QEvent::MouseButtonRelease, box, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->pos(), w.bar()->mapToGlobal(QPoint(0, w.bar()->height())));
    // With the minimize button removed, the menu's minimize item is disabled while the others stay
    // on.
    EXPECT_FALSE(menu->minimizeAction()->isEnabled());
    EXPECT_TRUE(menu->maximizeAction()->isEnabled());
    EXPECT_TRUE(menu->closeAction()->isEnabled());
    menu->hide();

    w.bar()->removeButton(w.button(TkalTitleBarBtnType::kalClose));
    // The enabled states are worked out again each time the menu pops up, so close goes off once
    // its button is gone.
    w.bar()->popupTitleBarMenu();
    EXPECT_FALSE(menu->closeAction()->isEnabled());
    // The maximize item still acts on the window.
    menu->maximizeAction()->trigger();
    EXPECT_TRUE(waitFor([&] { return w.form->isMaximized(); }));
    menu->hide();
}

TEST(Form, CollectionsRefuseASecondControlBoxOrClientSection) {
    Messages messages;
    Window w(TkalUIStyle::DeepBlue);
    TkalTitleBarButton* extra = w.bar()->addButton(TkalTitleBarBtnType::kalHelp);
    // A second control box is refused. The button stays a help button and one message is posted.
    extra->setButtonType(TkalTitleBarBtnType::kalControlBox);
    EXPECT_EQ(extra->buttonType(), TkalTitleBarBtnType::kalHelp);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0],
              "Sorry, only one button's ButtonType property can be \"kalControlBox\"");

    TkalTitleBarSection* section = w.bar()->addSection();
    // A second client-aligned section is refused, and the section keeps left alignment.
    section->setAlign(TkalTitleBarAlign::kalClient);
    EXPECT_EQ(section->align(), TkalTitleBarAlign::kalLeft);
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_EQ(messages.texts[1], "Sorry, only one section's Align property can be \"kalClient\"");

    // Neither the frame itself nor the form it sits in may be the content panel. Each refusal
    // posts one more message, four in all.
    w.frame->setFormPanel(w.frame);
    EXPECT_EQ(w.frame->formPanel(), nullptr);
    EXPECT_EQ(messages.texts.value(2),
              "Sorry, you can't select the Form assign to FormPanel property");
    w.frame->setFormPanel(w.form.get());
    EXPECT_EQ(w.frame->formPanel(), nullptr);
    EXPECT_EQ(messages.texts.size(), 4);

    // A second frame on the same form throws, and the first frame stays in place.
    EXPECT_THROW(TkalForm second(w.form.get()), std::logic_error);
    EXPECT_EQ(w.frame->parent(), w.form.get());
}

TEST(Form, CustomBarKeepsItsSectionsWhenTheStyleChanges) {
    Window w(TkalUIStyle::DeepBlue);
    // In custom mode the bar's sections are the caller's. A style change leaves the section's
    // picture alone.
    w.frame->setTitleBarCustom(true);
    QImage mine(7, 40, QImage::Format_RGB32);
    mine.fill(Qt::magenta);
    w.bar()->sections()[0]->setPicture(mine);
    w.frame->setUIStyle(TkalUIStyle::WinXP);
    EXPECT_EQ(w.bar()->sections()[0]->picture(), mine);
    EXPECT_EQ(w.frame->borderWidth(), 3);  // the frame itself follows the style
}

TEST(Form, PanelSizeAndContentPanel) {
    Window w(TkalUIStyle::WinXP);
    w.frame->setPanelWidth(300);
    w.frame->setPanelHeight(200);
    // The width is 300 plus two 3-pixel WinXP borders.
    EXPECT_EQ(w.form->size(), QSize(306, 204));
    auto* panel = new QWidget;
    // The panel is reparented to the frame and fills the area under the title bar.
    w.frame->setFormPanel(panel);
    showAndWait(w.form.get());
    EXPECT_EQ(panel->parentWidget(), w.frame);
    EXPECT_EQ(panel->geometry(),
              QRect(0, w.bar()->height(), w.frame->width(), w.frame->height() - w.bar()->height()));
    w.frame->setTitleBarVisible(false);
    // Without a title bar the frame starts 3 pixels down, as if with a top border, and the panel
    // moves to the frame's top.
    EXPECT_EQ(w.frame->geometry().top(), 3);
    EXPECT_EQ(panel->geometry().top(), 0);
}

TEST(Form, MenuBarShowsTheMainMenuUnderTheTitle) {
    Window w(TkalUIStyle::DeepBlue);
    TkalMainMenu menu;
    TkalPopupMenu* file = menu.addMenu("&File");
    QAction* open = file->addAction("&Open");
    open->setShortcut(QKeySequence("Ctrl+O"));
    menu.addMenu("&Help")->addAction("&About");
    w.frame->setMenu(&menu);
    showAndWait(w.form.get());
    TkalMenuBar* bar = w.frame->menuBar();
    ASSERT_NE(bar, nullptr);
    // The menu bar is 22 pixels high and sits directly under the title bar, across the frame's
    // full width.
    EXPECT_EQ(bar->geometry(), QRect(0, w.bar()->height(), w.frame->width(), 22));
    EXPECT_EQ(bar->count(), 2);
    EXPECT_EQ(file->uiStyle(), TkalUIStyle::DeepBlue);
    // Menu actions are added to the form, so shortcuts such as Ctrl+O reach them while the menu is
    // closed.
    EXPECT_TRUE(w.form->actions().contains(open));

    QImage image = grabImage(bar);
    EXPECT_EQ(pixel(image, bar->width() - 3, 11), bgr(GetThemeColor(TkalUIStyle::DeepBlue, 15)));

    // Pressing an item opens its menu under it, drawn selected meanwhile.
    sendMouse(bar, QEvent::MouseButtonPress, bar->itemRect(0).center(), Qt::LeftButton,
              Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return file->isVisible(); }));
    // While a menu is open, the bar reports its index and paints it in the selected colour.
    // Closing the menu resets the index to -1.
    EXPECT_EQ(bar->openIndex(), 0);
    image = grabImage(bar);
    EXPECT_EQ(pixel(image, bar->itemRect(0).left() + 1, 2),
              bgr(GetThemeColor(TkalUIStyle::DeepBlue, element::MenuSelectedBackgroundColor)));
    file->hide();
    EXPECT_TRUE(waitFor([&] { return bar->openIndex() == -1; }));

    // The frame's style reaches the menu.
    w.frame->setUIStyle(TkalUIStyle::WinXP);
    EXPECT_EQ(file->uiStyle(), TkalUIStyle::WinXP);

    // A menu added after setMenu shows up in the bar straight away.
    menu.addMenu("&View");
    EXPECT_EQ(bar->count(), 3);
}

}  // namespace

namespace {

TEST(Form, ControlBoxCanShowTheApplicationIcon) {
    Window w(TkalUIStyle::DeepBlue);
    showAndWait(w.form.get());
    const int plainLeft = w.bar()->captionLeft();
    // Without the icon, the caption starts 5 pixels right of the control box.
    EXPECT_EQ(plainLeft, w.bar()->controlBoxRect().width() + 5);  // offset 0 in DeepBlue
    w.frame->setTitleBarDrawAppIcon(true);
    EXPECT_EQ(w.bar()->captionLeft(), 21);
    const int top = GetThemeInt(TkalUIStyle::DeepBlue, element::TitleBarButtonTopInt);
    const QImage icon = namedPicture("MAINICON", 1).convertToFormat(QImage::Format_ARGB32);
    const QImage bar = grabImage(w.bar());
    int same = 0;
    int opaque = 0;
    // Every opaque pixel of the 16 x 16 icon must appear unchanged at x 3 and the button top.
    // Translucent pixels are skipped, since they blend with the bar.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (qAlpha(icon.pixel(x, y)) == 255) {
                ++opaque;
                same += pixel(bar, 3 + x, top + y) == icon.pixelColor(x, y);
            }
        }
    }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(same, opaque);
    // The icon area still counts as the control box: a double click closes.
    QTest::mouseDClick(w.bar(), Qt::LeftButton, {}, QPoint(10, top + 8));
    EXPECT_FALSE(w.form->isVisible());
}

TEST(Form, AltWithAnAccessKeyOpensThatMenu) {
    Window w(TkalUIStyle::WinXP);
    TkalMainMenu menu;
    menu.addMenu("&File")->addAction("&Open");
    TkalPopupMenu* help = menu.addMenu("&Help");
    help->addAction("&About");
    w.frame->setMenu(&menu);
    showAndWait(w.form.get());
    // Key events go to the active window, so the form is activated first. Alt+H then opens the
    // second menu, index 1.
    w.form->activateWindow();
    ASSERT_TRUE(waitFor([&] { return w.form->isActiveWindow(); }));
    QTest::keyClick(w.form.get(), Qt::Key_H, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return help->isVisible(); }));
    EXPECT_EQ(w.frame->menuBar()->openIndex(), 1);
    help->hide();
}

TEST(Form, TopRowsOfTheBarSizeTheWindowInsteadOfMovingIt) {
    Window w(TkalUIStyle::DeepBlue);
    showAndWait(w.form.get());
    const QRect before = w.form->geometry();
    // A press at y 2 is in the bar's top rows, which act as the top edge. Dragging up by 30 makes
    // the window 30 taller with its bottom and left edges unchanged.
    sendMouse(w.bar(), QEvent::MouseButtonPress, QPoint(150, 2), Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.bar(), QEvent::MouseMove, QPoint(150, -28), Qt::NoButton, Qt::LeftButton);
    sendMouse(w.bar(), QEvent::MouseButtonRelease, QPoint(150, -28), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(waitFor([&] { return w.form->height() == before.height() + 30; }));
    EXPECT_EQ(w.form->geometry().bottom(), before.bottom());
    EXPECT_EQ(w.form->x(), before.x());
}

TEST(Form, RightClickShowsItsPopupMenu) {
    Window w(TkalUIStyle::DeepBlue);
    TkalPopupMenu popup;
    popup.addAction("Something");
    w.frame->setPopupMenu(&popup);
    showAndWait(w.form.get());
    // A context-menu event sent straight to the frame must open the popup menu set on it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 100),
                            w.frame->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(w.frame, &event);
    EXPECT_TRUE(waitFor([&] { return popup.isVisible(); }));
    popup.hide();
}

}  // namespace

namespace {

TEST(Form, CaptionOfAnInactiveWindowIsGrey) {
    Window w(TkalUIStyle::DeepBlue);
    // A caption of I's gives many bright pixels in the 60 columns sampled.
    w.frame->setCaption("IIIIIIIIII");
    showAndWait(w.form.get());
    auto brightest = [&] {
        const QImage image = grabImage(w.bar());
        int best = 0;
        for (int y = 0; y < w.bar()->height(); ++y) {
            for (int x = w.bar()->captionLeft(); x < w.bar()->captionLeft() + 60; ++x) {
                best = std::max(best, qGray(image.pixel(x, y)));
            }
        }
        return best;
    };
    // Active caption pixels reach full white. Inactive ones must stay between 120 and 200 in grey
    // value.
    EXPECT_EQ(brightest(), 255);  // white on the dark bar
    w.bar()->setWindowActive(false);
    EXPECT_LT(brightest(), 200);
    EXPECT_GT(brightest(), 120);
}

}  // namespace

namespace {

TEST(Form, ShortcutsFollowTheMenuAndGoWithIt) {
    Window w(TkalUIStyle::DeepBlue);
    TkalMainMenu menu;
    TkalPopupMenu* file = menu.addMenu("&File");
    w.frame->setMenu(&menu);
    // An action added to a menu after setMenu still reaches the form. setMenu(nullptr) takes the
    // actions and the menu bar away again.
    QAction* late = file->addAction("&Late");
    EXPECT_TRUE(w.form->actions().contains(late));
    w.frame->setMenu(nullptr);
    EXPECT_FALSE(w.form->actions().contains(late));
    EXPECT_EQ(w.frame->menuBar(), nullptr);
}

TEST(Form, ASubmenuOwnedElsewhereOutlivesItsSkinnedParent) {
    QMenu outside;
    outside.addAction("Still here");
    {
        TkalPopupMenu menu;
        // While attached, the outside menu takes the skinned menu's style. After the skinned menu
        // is destroyed, the outside one must still pop up and paint.
        menu.addMenu(&outside);
        menu.popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        EXPECT_EQ(outside.style(), menu.style());
        menu.hide();
    }
    outside.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outside));
    EXPECT_FALSE(grabImage(&outside).isNull());
    outside.hide();
}

}  // namespace
