/*
 * Turns a top-level widget into a skinned window by sitting inside it as a child that stacks a
 * title bar, an optional menu bar and a content panel from top to bottom. An application-wide
 * event filter is installed only when the parent is a window. Through it the frame paints the
 * border over the form after the form paints, lays itself out again on form resizes, drives edge
 * resizing and sizing cursors, and opens menus on Alt keys. applyStyle turns the style and theme
 * into colours, border width and a background tile, and pushes them to the title bar, the main
 * menu and, when auto-update is on, to children that expose FileTheme and UIStyle. The main menu's
 * leaf actions are added to the form so their shortcuts work while no menu is open.
 */
#include "skin/TkalForm.h"

#include "skin/SkinGeometry.h"
#include "skin/SkinLook.h"
#include "skin/SkinMessages.h"
#include "skin/TkalMenuBar.h"
#include "skin/TkalMenus.h"
#include "skin/TkalTitleBar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>

#include <stdexcept>

namespace varnel::skin {

namespace {

// True only when the object's meta-object declares both FileTheme and UIStyle; giveStyle is used
// only on such objects, so setProperty never adds dynamic properties to unrelated children.
bool publishesSkinProperties(const QObject* object) {
    const QMetaObject* meta = object->metaObject();
    return meta->indexOfProperty("FileTheme") >= 0 && meta->indexOfProperty("UIStyle") >= 0;
}

// Sets the theme before the style, each through the Qt property system, so the receiver's own
// setters run.
void giveStyle(QObject* object, TkalFileTheme* theme, TkalUIStyle style) {
    object->setProperty("FileTheme", QVariant::fromValue(theme));
    object->setProperty("UIStyle", QVariant::fromValue(style));
}

}  // namespace

TkalForm::TkalForm(QWidget* form) : QWidget(form) {
    // Only a top-level window is taken over; with any other parent form_ stays null and the frame
    // is just a panel, with no filter, no frameless flag and no border painting.
    if (form != nullptr && form->isWindow()) {
        for (QObject* child : form->children()) {
            // Scans the window's direct children, so a second TkalForm placed on the same window
            // throws before form_ is set.
            if (child != this && qobject_cast<TkalForm*>(child) != nullptr) {
                throw std::logic_error(
                    "Sorry, You can create only one TkalForm component in one form!");
            }
        }
        form_ = form;
    }
    setObjectName(QStringLiteral("TkalForm"));
    // Starting colours come from the palette's button colour until applyStyle, at the end of the
    // constructor, replaces them.
    color_ = palette().color(QPalette::Button);
    menuBarColor_ = color_;
    titleBar_ = new TkalTitleBar(this);
    titleBar_->setObjectName(QStringLiteral("TkalTitleBar"));
    connect(titleBar_, &TkalTitleBar::customButtonClicked, this,
            &TkalForm::titleBarCustomButtonClicked);
    connect(titleBar_, &TkalTitleBar::helpButtonClicked, this,
            &TkalForm::titleBarHelpButtonClicked);
    if (form_ != nullptr) {
        form_->setMinimumSize(125, 50);
        // Compared after the minimum is applied: a form whose maximum equals its minimum counts as
        // fixed-size and gets no edge resizing or sizing cursors.
        sizeable_ = form_->minimumSize() != form_->maximumSize();
        // Without the platform frame, the border, the title bar and edge resizing all come from
        // this class.
        form_->setWindowFlag(Qt::FramelessWindowHint, true);
        // Hovering the border shows the sizing cursors.
        form_->setMouseTracking(true);
        setMouseTracking(true);
        titleBar_->setCaption(form_->windowTitle());
        connect(form_, &QWidget::windowTitleChanged, titleBar_, &TkalTitleBar::setCaption);
        // One application filter sees the form's own events and those of
        // every widget on it (edges, menu keys).
        qApp->installEventFilter(this);
    }
    // Runs applyStyle once, which also lays out the title bar and frame for the first time.
    setUIStyle(TkalUIStyle::DeepBlue);
}

// Undoes only what the constructor did for a window: the application filter and any sizing cursor
// left on the form.
TkalForm::~TkalForm() {
    if (form_ != nullptr) {
        qApp->removeEventFilter(this);
        form_->unsetCursor();
    }
}

void TkalForm::setUIStyle(TkalUIStyle style) {
    style_ = style;
    applyStyle();
}

void TkalForm::setFileTheme(TkalFileTheme* theme) {
    // ThemeLink::set receives two callbacks, one re-running applyStyle and the DeepBlue fallback
    // below; applyStyle is also called right after so the new theme shows at once.
    theme_.set(
        this, theme, [this] { applyStyle(); },
        [this] {
            // The theme is gone: everything that followed it draws as DeepBlue.
            for (QObject* child : children()) {
                // The title bar is skipped because setUIStyle below restyles it through
                // applyStyle.
                if (child != titleBar_ && publishesSkinProperties(child)) {
                    giveStyle(child, nullptr, TkalUIStyle::DeepBlue);
                }
            }
            setUIStyle(TkalUIStyle::DeepBlue);
        });
    applyStyle();
}

void TkalForm::applyStyle() {
    // All colours, the border width and the tile below come from one SkinLook built from the
    // theme, the style and this widget's art scale.
    const SkinLook look(fileTheme(), style_, artScale(this));
    borderColor_ = look.qcolor(element::FormBorderColor);
    // A negative width from the look is clamped to 0, as setBorderWidth does.
    borderWidth_ = std::max(look.integer(element::FormBorderWidthInt), 0);
    color_ = look.qcolor(element::FormBackgroundColor);
    menuBarColor_ = color_;
    // Cleared first, so switching away from MacOS or Protein, or to a theme file, falls back to
    // the flat colour in paintEvent.
    backgroundTile_ = QImage();
    if (!look.usesThemeFile() && look.style() == TkalUIStyle::MacOS) {
        backgroundTile_ = namedPicture(QStringLiteral("MACOS_FORM_BACKGROUND"), artScale(this));
    } else if (!look.usesThemeFile() && look.style() == TkalUIStyle::Protein) {
        backgroundTile_ = namedPicture(QStringLiteral("PROTEIN_FORM_BACKGROUND"), artScale(this));
    }
    // The title bar and main menu always follow the frame, whatever autoUpdateSub_ says.
    titleBar_->setFileTheme(fileTheme());
    titleBar_->setUIStyle(style_);
    if (menu_ != nullptr) {
        menu_->setFileTheme(fileTheme());
        menu_->setUIStyle(style_);
    }
    // Only direct children of the frame and of the panel are reached, not deeper descendants.
    if (autoUpdateSub_) {
        for (QObject* child : children()) {
            if (child != titleBar_ && publishesSkinProperties(child)) {
                giveStyle(child, fileTheme(), style_);
            }
        }
        if (formPanel_ != nullptr) {
            for (QObject* child : formPanel_->children()) {
                if (publishesSkinProperties(child)) {
                    giveStyle(child, fileTheme(), style_);
                }
            }
        }
    }
    // Laid out again because a new border width changes the frame's place inside the form.
    layoutFrame();
    update();
    // The form is repainted too, since its border is drawn by paintBorder during the form's own
    // paint.
    if (form_ != nullptr) {
        form_->update();
    }
}

bool TkalForm::titleBarCustom() const {
    return titleBar_->custom();
}
void TkalForm::setTitleBarCustom(bool on) {
    titleBar_->setCustom(on);
}
bool TkalForm::titleBarVisible() const {
    // isHidden rather than isVisible, so the answer holds before the window is shown.
    return !titleBar_->isHidden();
}

void TkalForm::setTitleBarVisible(bool on) {
    titleBar_->setVisible(on);
    // The menu bar and panel move by the title bar's height.
    layoutFrame();
}

bool TkalForm::titleBarDrawAppIcon() const {
    return titleBar_->drawAppIcon();
}
void TkalForm::setTitleBarDrawAppIcon(bool on) {
    titleBar_->setDrawAppIcon(on);
}
QString TkalForm::caption() const {
    return titleBar_->caption();
}

void TkalForm::setCaption(const QString& caption) {
    // Both are set so the platform's window title matches; the windowTitleChanged connection then
    // sets the same caption on the title bar a second time.
    titleBar_->setCaption(caption);
    if (form_ != nullptr) {
        form_->setWindowTitle(caption);
    }
}

void TkalForm::setBorderWidth(int width) {
    borderWidth_ = std::max(width, 0);
    layoutFrame();
    if (form_ != nullptr) {
        form_->update();
    }
}

void TkalForm::setBorderColor(const QColor& color) {
    borderColor_ = color;
    if (form_ != nullptr) {
        form_->update();
    }
}

void TkalForm::setColor(const QColor& color) {
    color_ = color;
    update();
}

void TkalForm::setMenuBarColor(const QColor& color) {
    menuBarColor_ = color;
    // The bar reads this colour at paint time, so a repaint is enough.
    if (menuBar_ != nullptr) {
        menuBar_->update();
    }
}

void TkalForm::setMenuBarHeight(int height) {
    menuBarHeight_ = height;
    layoutFrame();
}

int TkalForm::roundCorner() const {
    return titleBar_->roundCorner();
}
void TkalForm::setRoundCorner(int r) {
    titleBar_->setRoundCorner(r);
}

// Example: width 400 with BorderWidth 1 resizes the form to 402 wide; the height is kept.
void TkalForm::setPanelWidth(int width) {
    if (form_ != nullptr) {
        form_->resize(width + 2 * borderWidth_, form_->height());
    }
}

// Example: height 300 with BorderWidth 4 gives 300 + 4 + 2 = 306; the width is kept.
void TkalForm::setPanelHeight(int height) {
    if (form_ != nullptr) {
        form_->resize(form_->width(), height + borderWidth_ + borderWidth_ / 2);
    }
}

void TkalForm::setFormPanel(QWidget* panel) {
    // The frame itself, or the form it sits on, cannot be its own content.
    if (panel == this || (panel != nullptr && panel->isAncestorOf(this))) {
        showSkinMessage(this, QStringLiteral("Sorry, you can't select the Form assign to "
                                             "FormPanel property"));
        return;
    }
    formPanel_ = panel;
    if (panel != nullptr) {
        // A panel from elsewhere is reparented into the frame so it is laid out under the bars and
        // drawn over the frame's background.
        if (panel->parentWidget() != this) {
            panel->setParent(this);
        }
        // Without its own fill the panel shows the frame's colour or tile.
        panel->setAutoFillBackground(false);
        panel->show();
    }
    layoutFrame();
}

void TkalForm::setMenu(TkalMainMenu* menu) {
    if (menu_ != nullptr) {
        // Drops this frame's connections to the old menu, changed and destroyed, so that menu can
        // no longer rebuild or delete the new bar.
        disconnect(menu_, nullptr, this, nullptr);
    }
    menu_ = menu;
    // The old menu's shortcut actions are taken off the form before the bar is replaced.
    dropShortcutActions();
    delete menuBar_;
    menuBar_ = nullptr;
    if (menu != nullptr) {
        // The menu takes the frame's look before the bar, which reads it at paint time, is
        // created.
        menu->setFileTheme(fileTheme());
        menu->setUIStyle(style_);
        menuBar_ = new TkalMenuBar(this, menu);
        menuBar_->show();
        connect(menu, &TkalMainMenu::changed, this, &TkalForm::rebuildMenuBar);
        // If the menu object is deleted the bar goes with it; menu_ clears by itself as a
        // QPointer.
        connect(menu, &QObject::destroyed, this, [this] {
            delete menuBar_;
            menuBar_ = nullptr;
            layoutFrame();
        });
        rebuildMenuBar();
    }
    layoutFrame();
}

void TkalForm::rebuildMenuBar() {
    // Nothing to do while no bar or menu exists; setMenu calls this again once both are in place.
    if (menuBar_ == nullptr || menu_ == nullptr) {
        return;
    }
    menuBar_->rebuild();
    // The items' shortcuts work while the window is active, menus open or not.
    dropShortcutActions();
    if (form_ != nullptr) {
        // Recursive walk: submenus are descended into and only leaf, non-separator actions are
        // added. Actions already on the form are left alone and not recorded, so
        // dropShortcutActions never removes an action the form had on its own.
        std::function<void(QMenu*)> addActions = [&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->menu() != nullptr) {
                    addActions(action->menu());
                } else if (!action->isSeparator() && !form_->actions().contains(action)) {
                    form_->addAction(action);
                    shortcutActions_.emplace_back(action);
                }
            }
        };
        for (TkalPopupMenu* menu : menu_->menus()) {
            addActions(menu);
        }
    }
}

void TkalForm::dropShortcutActions() {
    // Entries of deleted actions read as null and are skipped.
    for (const QPointer<QAction>& action : shortcutActions_) {
        if (action != nullptr && form_ != nullptr) {
            form_->removeAction(action);
        }
    }
    shortcutActions_.clear();
}

void TkalForm::layoutFrame() {
    if (form_ != nullptr) {
        // Without a form the frame keeps whatever geometry its parent gives it and only stacks its
        // children.
        setGeometry(geometry::frameRect(form_->size(), borderWidth_, titleBarVisible()));
    }
    // Children stack from the top: a 24-pixel title bar and the default 22-pixel menu bar in a
    // 300-high frame put the panel at y 46 with height 254; the panel height is clamped to 0 when
    // the bars overflow.
    int y = 0;
    if (titleBarVisible()) {
        titleBar_->setGeometry(0, 0, width(), titleBar_->height());
        y = titleBar_->height();
    }
    if (menuBar_ != nullptr) {
        menuBar_->setGeometry(0, y, width(), menuBarHeight_);
        // Rebuilt after the geometry is set, so the item rectangles are computed for the new size.
        menuBar_->rebuild();
        y += menuBarHeight_;
    }
    if (formPanel_ != nullptr) {
        formPanel_->setGeometry(0, y, width(), std::max(height() - y, 0));
    }
}

void TkalForm::updateWindowRegion() {
    if (form_ == nullptr || titleBar_ == nullptr) {
        return;
    }
    const int r = titleBar_->roundCorner();
    // A positive radius masks the form to a region with rounded top corners; 0 or less removes the
    // mask.
    if (r > 0) {
        form_->setMask(geometry::roundedTopRegion(form_->rect(), r));
    } else {
        form_->clearMask();
    }
}

void TkalForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A style tile, when loaded, takes the place of the flat colour.
    if (!backgroundTile_.isNull()) {
        painter.drawTiledPixmap(rect(), QPixmap::fromImage(backgroundTile_));
    } else {
        painter.fillRect(rect(), color_);
    }
}

void TkalForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (form_ == nullptr) {
        layoutFrame();
    } else {
        // Inside a form only the children are placed; layoutFrame would set this widget's geometry
        // again from within its own resize.
        int y = titleBarVisible() ? titleBar_->height() : 0;
        titleBar_->setGeometry(0, 0, width(), titleBar_->height());
        if (menuBar_ != nullptr) {
            menuBar_->setGeometry(0, y, width(), menuBarHeight_);
            y += menuBarHeight_;
        }
        if (formPanel_ != nullptr) {
            formPanel_->setGeometry(0, y, width(), std::max(height() - y, 0));
        }
    }
}

void TkalForm::contextMenuEvent(QContextMenuEvent* event) {
    // Without a popup menu the event goes to QWidget, which ignores it so it passes on to the
    // parent.
    if (popupMenu_ != nullptr) {
        popupMenu_->popup(event->globalPos());
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

void TkalForm::paintBorder(QWidget* form) {
    QPainter painter(form);
    const int w = form->width();
    const int h = form->height();
    const int b = borderWidth_;
    // Left, bottom and right strips b pixels wide: a 300x200 form with b = 2 fills (0,0,2,200),
    // (0,198,300,2) and (298,0,2,200).
    painter.fillRect(QRect(0, 0, b, h), borderColor_);
    painter.fillRect(QRect(0, h - b, w, b), borderColor_);
    painter.fillRect(QRect(w - b, 0, b, h), borderColor_);
}

bool TkalForm::eventFilter(QObject* watched, QEvent* event) {
    // The form's own events are handled first; the later checks narrow the application-wide stream
    // to widgets inside this form's window.
    if (watched == form_) {
        switch (event->type()) {
            case QEvent::Paint:
                // The form paints first, then the border goes over it.
                if (!paintingForm_) {
                    // The flag makes the nested send fall through this case, so the form's own
                    // paintEvent runs; the border is painted after it returns and the outer event
                    // is swallowed.
                    paintingForm_ = true;
                    QCoreApplication::sendEvent(form_, event);
                    paintingForm_ = false;
                    paintBorder(form_);
                    return true;
                }
                break;
            case QEvent::Resize:
                // Breaks rather than returns, so the form still gets its resize.
                layoutFrame();
                updateWindowRegion();
                break;
            default:
                break;
        }
    }
    if (form_ == nullptr || !watched->isWidgetType()) {
        return false;
    }
    auto* target = static_cast<QWidget*>(watched);
    // Widgets of other windows, popup menus included, are ignored.
    if (target->window() != form_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // A true result stops the event from reaching the widget under the mouse.
            return handleEdgeMouse(target, event);
        case QEvent::KeyPress:
            return handleMenuKey(static_cast<QKeyEvent*>(event));
        default:
            return false;
    }
}

bool TkalForm::handleEdgeMouse(QWidget*, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    // A manual resize is under way only when startSystemResize was refused at the press.
    if (resizeEdges_ != Qt::Edges()) {
        // Resizing by hand, as the platform could not.
        if (event->type() == QEvent::MouseButtonRelease) {
            resizeEdges_ = {};
            return true;
        }
        if (event->type() == QEvent::MouseMove && !(mouse->buttons() & Qt::LeftButton)) {
            // The release went elsewhere (a window manager's grab): the
            // resize ended there.
            resizeEdges_ = {};
            return false;
        }
        if (event->type() == QEvent::MouseMove) {
            // Each dragged edge moves by the mouse travel since the press, but no further than
            // keeps the minimum size. Example: left 100, right 399, minimum width 125, left edge
            // dragged by +250: left becomes min(350, 275) = 275, leaving width 125.
            QRect g = resizeStart_;
            const QPoint d = global - resizeOrigin_;
            const QSize min = form_->minimumSize();
            if (resizeEdges_ & Qt::LeftEdge) {
                g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - min.width()));
            }
            if (resizeEdges_ & Qt::RightEdge) {
                g.setRight(std::max(g.right() + d.x(), g.left() + min.width() - 1));
            }
            if (resizeEdges_ & Qt::TopEdge) {
                g.setTop(std::min(g.top() + d.y(), g.bottom() + 1 - min.height()));
            }
            if (resizeEdges_ & Qt::BottomEdge) {
                g.setBottom(std::max(g.bottom() + d.y(), g.top() + min.height() - 1));
            }
            form_->setGeometry(g);
            return true;
        }
    }
    // Maximized, minimized or fixed-size forms get no sizing cursors and no edge drags.
    if (!sizeable_ || form_->isMaximized() || form_->isMinimized()) {
        return false;
    }
    const QPoint p = form_->mapFromGlobal(global);
    // Classifies the pointer against the form's edges and corners in form-local coordinates.
    const auto area = geometry::formHitTest(p.x(), p.y(), form_->width(), form_->height());
    // Hovering with no button shows the sizing cursor; cursorSet_ makes the cursor be unset only
    // once on return to the client area, and false is returned so the hover still reaches widgets.
    if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        if (area != geometry::HitArea::Client) {
            form_->setCursor(geometry::cursorOf(area));
            cursorSet_ = true;
        } else if (cursorSet_) {
            form_->unsetCursor();
            cursorSet_ = false;
        }
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress || mouse->button() != Qt::LeftButton ||
        area == geometry::HitArea::Client) {
        return false;
    }
    // The platform's own resize is tried first; only when there is no window handle or it refuses
    // are the edges, the press point and the start geometry stored for the drag code above.
    const Qt::Edges edges = geometry::edgesOf(area);
    QWindow* handle = form_->windowHandle();
    if (handle == nullptr || !handle->startSystemResize(edges)) {
        resizeEdges_ = edges;
        resizeOrigin_ = global;
        resizeStart_ = form_->geometry();
    }
    return true;
}

bool TkalForm::handleMenuKey(QKeyEvent* event) {
    // Only plain Alt, with no other modifier, in the active form, and only when a menu bar exists.
    if (menuBar_ == nullptr || event->modifiers() != Qt::AltModifier || !form_->isActiveWindow()) {
        return false;
    }
    // The typed text is used, or the key's name when the event carries no text.
    const QString key =
        event->text().isEmpty() ? QKeySequence(event->key()).toString() : event->text();
    if (key.isEmpty()) {
        return false;
    }
    // The first item whose character after its first '&' matches the key's first character,
    // ignoring case, opens: Alt+F on "&File" opens that item.
    for (int i = 0; i < menuBar_->count(); ++i) {
        const QString title = menuBar_->itemText(i);
        const int amp = title.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < title.size() &&
            title.at(amp + 1).toLower() == key.left(1).toLower().at(0)) {
            menuBar_->openMenu(i);
            return true;
        }
    }
    return false;
}

}  // namespace varnel::skin
