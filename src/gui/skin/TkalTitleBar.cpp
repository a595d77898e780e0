/*
 * Draws and drives a skinned window title bar: picture bands along the bar, a row of buttons, the
 * caption elided to the room left between them, and on a TkalForm a rounded outline. applyStyle
 * rebuilds the bands and offsets from a SkinLook for the current theme, style and art scale. It
 * runs again when the theme is assigned or changes, and on show or a screen change when the scale
 * differs. A left press either marks a button or arms a window drag; moving past the drag distance
 * starts a system or manual move, and a release on a button runs performAction. An event filter on
 * the top-level window keeps the maximize glyph and the active colour current, and the title-bar
 * popup menu triggers the same window actions.
 */
#include "skin/TkalTitleBar.h"

#include "skin/SkinLook.h"
#include "skin/TkalForm.h"
#include "skin/TkalMenus.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace varnel::skin {

namespace {

// Height of the control-box rect when the application icon is drawn in its place; the width used
// there is 21.
constexpr int kAppIconSize = 16;

// A picture without an alpha channel drawn "transparent" loses the colour of
// its bottom-left pixel, as bitmap transparency works.
QImage transparentPicture(const QImage& picture) {
    // A null picture or one that already has alpha is returned as it is.
    if (picture.isNull() || picture.hasAlphaChannel()) {
        return picture;
    }
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    // The key's alpha is masked off in the comparison, so only RGB has to match; matching pixels
    // become 0, fully transparent black.
    const QRgb key = picture.pixel(0, picture.height() - 1);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) {
                line[x] = 0;
            }
        }
    }
    return result;
}

QFont titleFont() {
    QFont font;
    // Families are tried in order, so DejaVu Sans is used where Tahoma is missing.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setBold(true);
    return font;
}

}  // namespace

TkalTitleBar::TkalTitleBar(QWidget* parent) : QWidget(parent) {
    // Mouse tracking makes move events arrive with no button held, which the hover highlight
    // needs.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    menu_ = new TkalTitleBarPopupMenu(this);
    // Routes through performAction on the first kalMin button, so the menu item does nothing when
    // the bar has none.
    connect(menu_->minimizeAction(), &QAction::triggered, this, [this] {
        for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
            if (buttons_[i]->buttonType() == TkalTitleBarBtnType::kalMin) {
                performAction(i);
                return;
            }
        }
    });
    connect(menu_->maximizeAction(), &QAction::triggered, this, [this] { toggleMaximized(); });
    connect(menu_->closeAction(), &QAction::triggered, this, [this] { window()->close(); });
    // This order fixes the buttons_ indexes that performAction, buttonAt and the
    // helpButtonClicked/customButtonClicked signals use.
    for (TkalTitleBarBtnType type :
         {TkalTitleBarBtnType::kalControlBox, TkalTitleBarBtnType::kalClose,
          TkalTitleBarBtnType::kalMax, TkalTitleBarBtnType::kalMin}) {
        addButton(type);
    }
    setFont(titleFont());
    // The style starts from the owning window's form style, before any theme is set.
    style_ = OwnerFormStyle(parent != nullptr ? parent->window() : nullptr);
    applyStyle(false);
}

TkalTitleBar::~TkalTitleBar() = default;

void TkalTitleBar::setUIStyle(TkalUIStyle style) {
    style_ = style;
    applyStyle(false);
}

void TkalTitleBar::setFileTheme(TkalFileTheme* theme) {
    // The first callback reapplies the look as a theme assignment, keeping the caption colour; the
    // second switches the bar to DeepBlue.
    theme_.set(
        this, theme, [this] { applyStyle(true); }, [this] { setUIStyle(TkalUIStyle::DeepBlue); });
    applyStyle(true);
}

// With fromThemeAssignment false the caption colour is reset to the style default (black for
// MacOS, white otherwise); with true a colour set by setCaptionColor survives.
void TkalTitleBar::applyStyle(bool fromThemeAssignment) {
    scale_ = skin::artScale(this);
    // A custom bar keeps its own sections and offsets; only the scale is refreshed.
    if (custom_) {
        update();
        return;
    }
    clearSections();
    const SkinLook look(fileTheme(), style_, scale_);
    const struct {
        int element;
        TkalTitleBarAlign align;
    } bands[] = {{element::TitleBarLeftImage, TkalTitleBarAlign::kalLeft},
                 {element::TitleBarRightImage, TkalTitleBarAlign::kalRight},
                 {element::TitleBarClientImage, TkalTitleBarAlign::kalClient}};
    // Three bands are rebuilt each time; left and right size to their pictures, the client band
    // takes what is left.
    for (const auto& band : bands) {
        TkalTitleBarSection* section = addSection();
        section->setAutoSize(band.align != TkalTitleBarAlign::kalClient);
        section->setPicture(look.image(band.element));
        section->setAlign(band.align);
    }
    leftOffset_ = look.integer(element::TitleBarButtonLeftOffsetInt);
    rightOffset_ = look.integer(element::TitleBarButtonRightOffsetInt);
    outlineColor_ = look.qcolor(element::FormBorderColor);
    bandHeight_ = logicalSize(look.image(element::TitleBarButtonImage)).height();
    captionTop_ = look.integer(element::TitleBarButtonTopInt);
    roundCorner_ = look.integer(element::FormRoundCornerInt);
    // The minimum width is only forced on a TkalForm, and a negative theme value becomes 0.
    if (onSkinnedForm()) {
        window()->setMinimumWidth(std::max(look.integer(element::FormMinWidthInt), 0));
    }
    // Buttons and the menu get the resolved style, so a theme file's own style wins over style_
    // when the look does not use the file.
    const TkalUIStyle resolved = look.usesThemeFile() ? style_ : look.style();
    for (TkalTitleBarButton* button : buttons_) {
        button->setUIStyle(resolved);
    }
    updateMaximizeGlyph();
    menu_->setFileTheme(fileTheme());
    menu_->setUIStyle(resolved);
    // The form's window region is rebuilt because the round corner may have changed.
    if (auto* form = qobject_cast<TkalForm*>(parentWidget())) {
        form->updateWindowRegion();
    }
    if (!fromThemeAssignment) {
        captionColor_ = style_ == TkalUIStyle::MacOS ? QColor(Qt::black) : QColor(Qt::white);
    }
    // Fixes the bar height to the first section's picture, the left band.
    setAutoSize(true);
    update();
}

void TkalTitleBar::setAutoSize(bool on) {
    // Auto size stays off without sections; a zero-height picture leaves the fixed height as it
    // was, and turning auto size off does not release it.
    autoSize_ = on && !sections_.empty();
    if (autoSize_) {
        const int height = logicalSize(sections_.front()->picture()).height();
        if (height > 0) {
            setFixedHeight(height);
        }
    }
}

void TkalTitleBar::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TkalTitleBar::setButtonInterval(int pixels) {
    interval_ = pixels;
    update();
}

void TkalTitleBar::setLeftBtnXOffset(int x) {
    leftOffset_ = x;
    update();
}

void TkalTitleBar::setRightBtnXOffset(int x) {
    rightOffset_ = x;
    update();
}

void TkalTitleBar::setDrawAppIcon(bool on) {
    drawAppIcon_ = on;
    update();
}

void TkalTitleBar::setRoundCorner(int r) {
    roundCorner_ = r;
    if (auto* form = qobject_cast<TkalForm*>(parentWidget())) {
        form->updateWindowRegion();
    }
    update();
}

void TkalTitleBar::setWindowActive(bool on) {
    active_ = on;
    update();
}

void TkalTitleBar::setCaptionColor(const QColor& color) {
    captionColor_ = color;
    update();
}

TkalTitleBarButton* TkalTitleBar::addButton(TkalTitleBarBtnType type) {
    auto* button = new TkalTitleBarButton(this);
    buttons_.push_back(button);
    button->setButtonType(type);
    // The new button gets style_, not the resolved style applyStyle hands out.
    button->setUIStyle(style_);
    return button;
}

void TkalTitleBar::removeButton(TkalTitleBarButton* button) {
    // Later buttons shift down one index.
    std::erase(buttons_, button);
    delete button;
    update();
}

TkalTitleBarSection* TkalTitleBar::addSection() {
    auto* section = new TkalTitleBarSection(this);
    sections_.push_back(section);
    update();
    return section;
}

void TkalTitleBar::clearSections() {
    for (TkalTitleBarSection* section : sections_) {
        delete section;
    }
    sections_.clear();
    update();
}

void TkalTitleBar::itemChanged() {
    update();
}

std::vector<QRect> TkalTitleBar::buttonRects() const {
    // One rect per button in buttons_ order, so rects[i] belongs to buttons_[i]; the control box
    // is flagged so the layout can tell it apart.
    std::vector<geometry::ButtonSlot> places;
    for (const TkalTitleBarButton* b : buttons_) {
        places.push_back({logicalSize(b->picNormal()), b->top(), b->isVisible(),
                          b->buttonType() == TkalTitleBarBtnType::kalControlBox});
    }
    return geometry::titleButtonRects(width(), rightOffset_, interval_, places);
}

QRect TkalTitleBar::controlBoxRect() const {
    // Only the first visible control box counts; an empty rect comes back when there is none.
    for (const TkalTitleBarButton* b : buttons_) {
        if (b->buttonType() == TkalTitleBarBtnType::kalControlBox && b->isVisible()) {
            if (drawAppIcon_) {
                return QRect(leftOffset_, b->top(), 21, kAppIconSize);
            }
            return QRect(QPoint(leftOffset_, b->top()), logicalSize(b->picNormal()));
        }
    }
    return {};
}

// Returns the index of the first visible button whose valid rect holds pos, or -1; the control box
// is tested with controlBoxRect rather than its layout rect.
int TkalTitleBar::buttonAt(const QPoint& pos) const {
    const std::vector<QRect> rects = buttonRects();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const TkalTitleBarButton* b = buttons_[i];
        const QRect rect =
            b->buttonType() == TkalTitleBarBtnType::kalControlBox ? controlBoxRect() : rects[i];
        if (b->isVisible() && rect.isValid() && rect.contains(pos)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TkalTitleBar::leftmostButtonX() const {
    // With no valid button rect the caption may reach the bar's right edge.
    int left = width();
    for (const QRect& rect : buttonRects()) {
        if (rect.isValid()) {
            left = std::min(left, rect.left());
        }
    }
    return left;
}

int TkalTitleBar::captionLeft() const {
    const QRect box = controlBoxRect();
    int x = leftOffset_;
    if (box.isValid()) {
        // For example, leftOffset_ 4 and an 18-wide box picture give 4 + 18 + 5 = 27; with the app
        // icon, 4 + 21 = 25.
        x += drawAppIcon_ ? 21 : box.width() + 5;
    }
    // A zero result, with no offset and no control box, is pushed to 6.
    return x == 0 ? 6 : x;
}

int TkalTitleBar::captionRoom() const {
    // Can be negative when the buttons reach past the caption start.
    return leftmostButtonX() - captionLeft();
}

QString TkalTitleBar::drawnCaption() const {
    const QFontMetrics metrics(font());
    return geometry::elideCaption(caption_, captionRoom(), [&metrics](const QString& text) {
        return metrics.horizontalAdvance(text);
    });
}

void TkalTitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Smoothing stays off so scaled skin pictures keep hard pixel edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    std::vector<geometry::SectionSlot> places;
    for (const TkalTitleBarSection* s : sections_) {
        places.push_back({s->width(), static_cast<geometry::SectionAlign>(s->align())});
    }
    const std::vector<QRect> bands = geometry::sectionRects(width(), height(), places);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const QImage& picture = sections_[i]->picture();
        if (!bands[i].isValid() || picture.isNull()) {
            continue;
        }
        // A stretched picture is scaled into its band; any other is drawn at the band's top-left
        // and clipped to it.
        if (sections_[i]->stretch()) {
            painter.drawImage(bands[i], picture);
        } else {
            painter.save();
            painter.setClipRect(bands[i]);
            painter.drawImage(bands[i].topLeft(), picture);
            painter.restore();
        }
    }

    // The hovered index is recomputed on every paint; the hovered button shows its mouse-down
    // picture while pressed_, its mouse-on picture otherwise.
    hovered_ = hoverKnown_ ? buttonAt(hoverPos_) : -1;
    const std::vector<QRect> rects = buttonRects();
    auto drawButton = [&](int index, const QPoint& at) {
        const TkalTitleBarButton* b = buttons_[index];
        const QImage& picture = index != hovered_ ? b->picNormal()
                                : pressed_        ? b->picMouseDown()
                                                  : b->picMouseOn();
        painter.drawImage(at, b->transparent() ? transparentPicture(picture) : picture);
    };
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (rects[i].isValid()) {
            drawButton(static_cast<int>(i), rects[i].topLeft());
        }
    }
    // The control box is drawn again at leftOffset_, as the app icon shifted right by 3 or as its
    // button picture; only the first visible one is drawn.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const TkalTitleBarButton* b = buttons_[i];
        if (b->buttonType() != TkalTitleBarBtnType::kalControlBox || !b->isVisible()) {
            continue;
        }
        if (drawAppIcon_) {
            painter.drawImage(QPoint(leftOffset_ + 3, b->top()),
                              namedPicture(QStringLiteral("MAINICON"), scale_));
        } else {
            drawButton(static_cast<int>(i), QPoint(leftOffset_, b->top()));
        }
        break;
    }

    const QFontMetrics metrics(font());
    // An inactive window's caption is drawn in grey whatever captionColor_ is.
    painter.setPen(active_ ? captionColor_ : QColor(0xA0, 0xA0, 0xA0));
    // A theme file without a button strip gives no band: centre on the bar.
    const int band = bandHeight_ > 0 ? bandHeight_ : height();
    // For example, a band of 21 and a font 13 high give (21 - 13) / 2 = 4, plus captionTop_ 2 puts
    // the text top at 6; a negative captionTop_ counts as 0.
    const int top = (band - metrics.height()) / 2 + std::max(captionTop_, 0);
    painter.drawText(captionLeft(), top + metrics.ascent(), drawnCaption());

    // The rect runs 50 pixels below the bar so only its top corners show; roundCorner_ 7 gives
    // radii 4 and 3.5.
    if (style_ != TkalUIStyle::WinXP && roundCorner_ != 0 && onSkinnedForm()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(outlineColor_);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(-0.5, 0.5, width() + 1, height() + 50),
                                (roundCorner_ + 1) / 2.0, roundCorner_ / 2.0);
    }
}

bool TkalTitleBar::onSkinnedForm() const {
    return qobject_cast<TkalForm*>(parentWidget()) != nullptr;
}

bool TkalTitleBar::windowMaximized() const {
    return window()->isMaximized();
}

void TkalTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // pressed_ is set on any left press; a drag is armed only off the buttons and when the window
    // is not maximized.
    pressed_ = true;
    hoverPos_ = event->position().toPoint();
    hoverKnown_ = true;
    update();
    if (buttonAt(event->position().toPoint()) < 0 && !windowMaximized()) {
        dragArmed_ = true;
        pressPos_ = event->globalPosition().toPoint();
    }
}

void TkalTitleBar::beginMove(const QPoint& globalPos) {
    pressed_ = false;
    QWindow* handle = window()->windowHandle();
    // When the window manager takes the move, the release may never reach this widget, so no
    // manual state is kept.
    if (handle != nullptr && handle->startSystemMove()) {
        return;  // the release may go to the window manager, so nothing waits for it
    }
    manualMove_ = true;
    // Manual fallback: the window follows the cursor by its distance from the original press
    // point.
    moveOrigin_ = pressPos_;
    windowOrigin_ = window()->pos();
    window()->move(windowOrigin_ + globalPos - moveOrigin_);
}

void TkalTitleBar::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    hoverPos_ = event->position().toPoint();
    hoverKnown_ = true;
    // A manual move whose button is no longer held ended outside this widget, so its state is
    // dropped.
    if (manualMove_ && !(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere: the move ended there.
        manualMove_ = false;
        pressed_ = false;
    } else if (manualMove_) {
        window()->move(windowOrigin_ + global - moveOrigin_);
    } else if (dragArmed_ && (event->buttons() & Qt::LeftButton) &&
               (global - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        dragArmed_ = false;
        beginMove(global);
    }
    update();
}

void TkalTitleBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    manualMove_ = false;
    dragArmed_ = false;
    const int index = buttonAt(event->position().toPoint());
    // beginMove clears pressed_, so releasing after a move runs no action; otherwise the button
    // under the release point acts, not the one pressed.
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    if (wasPressed && index >= 0) {
        performAction(index);
    }
}

void TkalTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    dragArmed_ = false;
    pressed_ = false;
    const int index = buttonAt(event->position().toPoint());
    // A double click on empty bar toggles maximize only when a max button exists; on the control
    // box it closes the window.
    if (index < 0) {
        for (const TkalTitleBarButton* b : buttons_) {
            if (b->buttonType() == TkalTitleBarBtnType::kalMax) {
                toggleMaximized();
                break;
            }
        }
    } else if (buttons_[index]->buttonType() == TkalTitleBarBtnType::kalControlBox) {
        window()->close();
    }
}

void TkalTitleBar::leaveEvent(QEvent* event) {
    // Clearing hoverKnown_ leaves no button drawn hovered.
    hoverKnown_ = false;
    update();
    QWidget::leaveEvent(event);
}

void TkalTitleBar::performAction(int index) {
    // Indexes out of range are ignored.
    if (index < 0 || index >= static_cast<int>(buttons_.size())) {
        return;
    }
    TkalTitleBarButton* button = buttons_[index];
    switch (button->buttonType()) {
        case TkalTitleBarBtnType::kalMax:
            toggleMaximized();
            break;
        case TkalTitleBarBtnType::kalMin:
            window()->showMinimized();
            break;
        case TkalTitleBarBtnType::kalClose:
            window()->close();
            break;
        case TkalTitleBarBtnType::kalControlBox:
            if (button->controlBoxMenu() != nullptr) {
                // A control box with its own menu opens that menu at the bar's bottom-left;
                // otherwise the built-in title-bar menu opens there.
                button->controlBoxMenu()->popup(mapToGlobal(QPoint(0, height())));
            } else {
                popupTitleBarMenu();
            }
            break;
        case TkalTitleBarBtnType::kalHelp:
            emit helpButtonClicked(index);
            break;
        case TkalTitleBarBtnType::kalCustom:
            emit customButtonClicked(index);
            break;
    }
}

void TkalTitleBar::toggleMaximized() {
    QWidget* form = window();
    if (form->isMaximized()) {
        form->showNormal();
    } else {
        form->showMaximized();
        // A window that is not a TkalForm is also given the screen's available geometry after
        // being maximized.
        if (!onSkinnedForm() && form->screen() != nullptr) {
            form->setGeometry(form->screen()->availableGeometry());
        }
    }
    updateMaximizeGlyph();
}

void TkalTitleBar::updateMaximizeGlyph() {
    // A custom bar manages its own maximize picture.
    if (custom_) {
        return;
    }
    const bool maximized = window()->isMaximized();
    for (TkalTitleBarButton* b : buttons_) {
        if (b->buttonType() == TkalTitleBarBtnType::kalMax) {
            b->setRestoreGlyph(maximized);
        }
    }
}

void TkalTitleBar::popupTitleBarMenu() {
    // Items are enabled by the presence of a button type, whether or not the button is visible.
    auto has = [this](TkalTitleBarBtnType type) {
        return std::any_of(buttons_.begin(), buttons_.end(),
                           [type](const TkalTitleBarButton* b) { return b->buttonType() == type; });
    };
    menu_->updateEnabled(has(TkalTitleBarBtnType::kalMin), has(TkalTitleBarBtnType::kalMax),
                         has(TkalTitleBarBtnType::kalClose));
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

bool TkalTitleBar::event(QEvent* event) {
    // Only a change of art scale rebuilds the look; passing true keeps the caption colour.
    if (event->type() == QEvent::ScreenChangeInternal && skin::artScale(this) != scale_) {
        applyStyle(true);
    }
    return QWidget::event(event);
}

void TkalTitleBar::showEvent(QShowEvent* event) {
    // The filter moves to the current top-level window, so a reparented bar stops watching the old
    // one.
    if (watchedWindow_ != window()) {
        if (watchedWindow_ != nullptr) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    if (skin::artScale(this) != scale_) {
        applyStyle(true);
    }
    updateMaximizeGlyph();
    QWidget::showEvent(event);
}

bool TkalTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_) {
        switch (event->type()) {
            case QEvent::WindowStateChange:
            case QEvent::Resize:
                updateMaximizeGlyph();
                break;
            case QEvent::ActivationChange:
                setWindowActive(watchedWindow_->isActiveWindow());
                break;
            default:
                break;
        }
    }
    // Events are never consumed here; the window still gets them.
    return QWidget::eventFilter(watched, event);
}

}  // namespace varnel::skin
