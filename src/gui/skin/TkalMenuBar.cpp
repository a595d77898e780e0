/*
 * Draws the frame's main menu as a row of buttons, one per popup from TkalMainMenu::menus(), each
 * as wide as its caption without '&' plus padding. rebuild caches titles, popups and rectangles;
 * paintEvent lights the open item, or the hovered one when none is open; a click or openMenu pops
 * the item's menu below it. While a menu is open the bar filters that menu's mouse moves, so
 * sliding onto another item switches menus.
 */
#include "skin/TkalMenuBar.h"

#include "skin/SkinLook.h"
#include "skin/TkalForm.h"
#include "skin/TkalMenus.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace varnel::skin {

namespace {
// Room left and right of a caption in its button.
constexpr int kItemPadding = 7;
}  // namespace

TkalMenuBar::TkalMenuBar(TkalForm* frame, TkalMainMenu* menu)
    : QWidget(frame), frame_(frame), menu_(menu) {
    setObjectName(QStringLiteral("TkalMenuBar"));
    setMouseTracking(true);
    // Items are built at once, before the bar has its final size; itemRect takes the height at
    // use.
    rebuild();
}

QFont TkalMenuBar::barFont() const {
    // With no menu, or when the menu asks for the system font, the application's QMenuBar font is
    // used.
    if (menu_ == nullptr || menu_->useSystemFont()) {
        return QApplication::font("QMenuBar");
    }
    return menu_->font();
}

void TkalMenuBar::rebuild() {
    items_.clear();
    if (menu_ != nullptr) {
        const QFontMetrics metrics(barFont());
        int x = 0;
        for (TkalPopupMenu* popup : menu_->menus()) {
            QString plain = popup->title();
            plain.remove(QLatin1Char('&'));
            // Example: "&File" is measured as "File"; at 24 pixels it gets a 38-pixel button and
            // the next one starts at x 38.
            const int width = metrics.horizontalAdvance(plain) + 2 * kItemPadding;
            items_.push_back({popup->title(), popup, QRect(x, 0, width, height())});
            x += width;
        }
    }
    update();
}

QRect TkalMenuBar::itemRect(int index) const {
    if (index < 0 || index >= count()) {
        return {};
    }
    QRect r = items_[index].rect;
    // Height is taken from the bar now, as the items may have been built at another height.
    r.setHeight(height());
    return r;
}

QString TkalMenuBar::itemText(int index) const {
    return index >= 0 && index < count() ? items_[index].title : QString();
}

int TkalMenuBar::itemAt(const QPoint& pos) const {
    for (int i = 0; i < count(); ++i) {
        if (itemRect(i).contains(pos)) {
            return i;
        }
    }
    return -1;
}

void TkalMenuBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The menu's look is used, falling back to the frame's when the menu is gone.
    const TkalUIStyle style = menu_ != nullptr ? menu_->uiStyle() : frame_->uiStyle();
    const TkalFileTheme* theme = menu_ != nullptr ? menu_->fileTheme() : frame_->fileTheme();
    const SkinLook look(theme, style, artScale(this));
    const bool mac = !look.usesThemeFile() && look.style() == TkalUIStyle::MacOS;
    if (mac) {
        painter.drawImage(rect(), namedPicture(QStringLiteral("MACOS_MENU_BAR"), artScale(this)));
    } else {
        painter.fillRect(rect(), frame_->menuBarColor());
    }
    painter.setFont(barFont());
    for (int i = 0; i < count(); ++i) {
        const QRect r = itemRect(i);
        // An open menu's item stays lit; the hovered item lights only while no menu is open.
        const bool active = i == open_ || (open_ < 0 && i == hot_);
        if (active) {
            if (mac) {
                painter.drawImage(
                    r, namedPicture(QStringLiteral("MACOS_MENU_SELECT"), artScale(this)));
            } else {
                painter.fillRect(r, look.qcolor(element::MenuSelectedBackgroundColor));
                painter.setPen(look.qcolor(element::MenuSelectedBorderColor));
                painter.drawRect(r.adjusted(0, 0, -1, -1));
            }
            painter.setPen(look.qcolor(element::MenuSelectedFontColor));
        } else {
            painter.setPen(palette().color(QPalette::ButtonText));
        }
        painter.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, items_[i].title);
    }
}

void TkalMenuBar::mouseMoveEvent(QMouseEvent* event) {
    const int index = itemAt(event->position().toPoint());
    if (index != hot_) {
        hot_ = index;
        update();
    }
}

void TkalMenuBar::leaveEvent(QEvent*) {
    hot_ = -1;
    update();
}

void TkalMenuBar::mousePressEvent(QMouseEvent* event) {
    const int index = itemAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0) {
        openMenu(index);
    }
}

void TkalMenuBar::openMenu(int index) {
    if (index < 0 || index >= count() || items_[index].menu == nullptr) {
        return;
    }
    // open_ is cleared before hiding, so the previous menu's aboutToHide handler finds nothing to
    // reset.
    if (open_ >= 0 && open_ != index && items_[open_].menu != nullptr) {
        QMenu* previous = items_[open_].menu;
        previous->removeEventFilter(this);
        open_ = -1;
        previous->hide();
    }
    open_ = index;
    QMenu* menu = items_[index].menu;
    menu->installEventFilter(this);
    // Single-shot, so each opening adds one handler that removes itself after the menu hides; it
    // drops the filter and clears open_ only if this menu is still the open one.
    connect(
        menu, &QMenu::aboutToHide, this,
        [this, menu] {
            menu->removeEventFilter(this);
            if (open_ >= 0 && items_[open_].menu == menu) {
                open_ = -1;
                update();
            }
        },
        Qt::SingleShotConnection);
    update();
    // The menu pops up one pixel below the item's bottom-left corner.
    menu->popup(mapToGlobal(itemRect(index).bottomLeft() + QPoint(0, 1)));
}

bool TkalMenuBar::eventFilter(QObject* watched, QEvent* event) {
    // While a menu is open, moving over another item opens that one instead.
    if (event->type() == QEvent::MouseMove && open_ >= 0) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Moves reach here from the open popup; they are mapped into bar coordinates, and points
        // outside the bar count as no item.
        const QPoint local = mapFromGlobal(move->globalPosition().toPoint());
        const int index = rect().contains(local) ? itemAt(local) : -1;
        if (index >= 0 && index != open_) {
            openMenu(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace varnel::skin
