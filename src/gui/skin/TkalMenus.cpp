/*
 * Draws skinned menus through a QProxyStyle subclass whose MenuLook holds colours, sizes, pictures
 * and font. TkalPopupMenu owns one TkalMenuStyle, refills its look from theme, style, font and
 * flat settings in apply, and spreads it to every submenu reached through actions, again on each
 * show. TkalMainMenu creates and owns the popups of a menu bar, forwards style, theme and font to
 * each, and emits changed whenever popups or their actions come and go so listeners can rebuild.
 * TkalTitleBarPopupMenu is a popup preset with minimize, maximize/restore and close items.
 */
#include "skin/TkalMenus.h"

#include "skin/SkinLook.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <functional>

namespace varnel::skin {

namespace {

// The top `rows` logical rows of a picture, for the bar bitmaps cut to an
// item's height.
QImage topRows(const QImage& image, int rows) {
    if (image.isNull()) {
        return image;
    }
    // Rows are logical: with a device pixel ratio of 2, 20 rows copy 40 pixel rows and keep the
    // ratio.
    const qreal ratio = image.devicePixelRatio();
    QImage part = image.copy(0, 0, image.width(), qRound(rows * ratio));
    part.setDevicePixelRatio(ratio);
    return part;
}

// White is the tick's transparent colour.
QImage whiteTransparent(const QImage& image) {
    if (image.isNull()) {
        return image;
    }
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // Any pixel whose RGB is pure white, whatever its alpha, becomes fully transparent.
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF) {
                line[x] = 0;
            }
        }
    }
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

QString withoutMnemonics(QString text) {
    // Escaped '&&' waits on a placeholder while single '&' marks are removed: "Save && &Exit"
    // becomes "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

}  // namespace

QFont defaultMenuFont() {
    QFont font;
    // The second family is used when the first is not installed.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    return font;
}

MenuLook MenuLook::make(const TkalFileTheme* theme, TkalUIStyle style, int scale) {
    const SkinLook look(theme, style, scale);
    MenuLook m;
    // The MacOS pictures and sizes apply only to the built-in MacOS style, never when a theme file
    // is in use.
    m.macStyle = !look.usesThemeFile() && look.style() == TkalUIStyle::MacOS;
    m.sideBarWidth = 26;
    m.itemHeight = m.macStyle ? 20 : 21;
    m.separatorHeight = m.macStyle ? 12 : 5;
    m.separatorColor = m.macStyle ? QColor(Qt::black) : QColor(0x84, 0x82, 0x84);
    m.sideBarColor = look.qcolor(element::MenuBarColor);
    m.background = look.qcolor(element::MenuBackgroundColor);
    m.text = look.qcolor(element::MenuFontColor);
    m.selectedBorder = look.qcolor(element::MenuSelectedBorderColor);
    m.selectedBackground = look.qcolor(element::MenuSelectedBackgroundColor);
    m.selectedText = look.qcolor(element::MenuSelectedFontColor);
    m.formBackground = look.qcolor(element::FormBackgroundColor);
    if (m.macStyle) {
        m.menuBar = namedPicture(QStringLiteral("MACOS_MENU_BAR"), scale);
        m.menuSelect = namedPicture(QStringLiteral("MACOS_MENU_SELECT"), scale);
    }
    // The tick picture is loaded for every style, with its white made transparent.
    m.checked = whiteTransparent(namedPicture(QStringLiteral("MENU_CHECKED"), scale));
    m.font = defaultMenuFont();
    return m;
}

QSize measureMenuItem(const MenuLook& look, bool separator, int captionWidth, int shortcutWidth) {
    // Example: caption 60, shortcut 30 and the 26-pixel side bar give 156 wide; height is 21 per
    // item, 20 for MacOS, and 5 or 12 for separators.
    return QSize(captionWidth + shortcutWidth + look.sideBarWidth + 40,
                 separator ? look.separatorHeight : look.itemHeight);
}

TkalMenuStyle::TkalMenuStyle() : QProxyStyle(nullptr) {}

int TkalMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const {
    switch (metric) {
        case PM_MenuPanelWidth:
            // The flat look's two-pixel panel matches the double frame drawn for PE_FrameMenu.
            return look_.flat ? 2 : 1;
        case PM_MenuHMargin:
        // Zero margins let the items reach the frame.
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize TkalMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || item == nullptr) {
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    const QFontMetrics metrics(look_.font);
    // Text after a tab is the shortcut; mnemonic marks are dropped from the caption only, since
    // they are not drawn.
    const int tab = item->text.indexOf(QLatin1Char('\t'));
    const QString caption = withoutMnemonics(tab < 0 ? item->text : item->text.left(tab));
    const QString shortcut = tab < 0 ? QString() : item->text.mid(tab + 1);
    return measureMenuItem(look_, separator, metrics.horizontalAdvance(caption),
                           shortcut.isEmpty() ? 0 : metrics.horizontalAdvance(shortcut));
}

void TkalMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    if (element == PE_PanelMenu) {
        // MacOS menus fill with the form background, the others with the menu background.
        painter->fillRect(option->rect, look_.macStyle ? look_.formBackground : look_.background);
        return;
    }
    if (element == PE_FrameMenu) {
        // A flat border: black outside, white inside.
        const QRect r = option->rect;
        painter->setPen(Qt::black);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        if (look_.flat) {
            painter->setPen(Qt::white);
            painter->drawRect(r.adjusted(1, 1, -2, -2));
        }
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TkalMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    if (element == CE_MenuEmptyArea) {
        painter->fillRect(option->rect, look_.macStyle ? look_.formBackground : look_.background);
        return;
    }
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || item == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Pen, brush, font and render hints set below are restored before every return.
    painter->save();
    const QRect r = item->rect;
    const int sideBar = look_.sideBarWidth;
    const bool enabled = item->state & State_Enabled;
    // A selected but disabled item is drawn as unselected.
    const bool selected = (item->state & State_Selected) && enabled;
    // Side-bar strip on the left in the side-bar colour, the rest in the menu background.
    auto plainBackground = [&] {
        if (sideBar > 0) {
            painter->fillRect(QRect(r.left(), r.top(), sideBar, r.height()), look_.sideBarColor);
        }
        painter->fillRect(QRect(r.left() + sideBar, r.top(), r.width() - sideBar, r.height()),
                          look_.background);
    };

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        if (look_.macStyle) {
            // MacOS separators show the top 12 rows of the bar picture, their own height.
            painter->drawImage(r, topRows(look_.menuBar, 12));
        } else {
            plainBackground();
            painter->setPen(look_.separatorColor);
            painter->drawLine(r.left() + sideBar + 4, r.top() + 2, r.right() - 2, r.top() + 2);
        }
        painter->restore();
        return;
    }

    if (selected) {
        if (look_.macStyle) {
            // The top 20 rows of the selection picture, the MacOS item height.
            painter->drawImage(r, topRows(look_.menuSelect, 20));
        } else {
            painter->fillRect(r, look_.selectedBackground);
            painter->setPen(look_.selectedBorder);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
    } else if (look_.macStyle) {
        painter->drawImage(r, topRows(look_.menuBar, 20));
    } else {
        plainBackground();
    }

    const QColor textColor = !enabled   ? QColor(0x80, 0x80, 0x80)
                             : selected ? look_.selectedText
                                        : look_.text;
    QFont font = look_.font;
    // Default items are drawn bold.
    font.setBold(item->menuItemType == QStyleOptionMenuItem::DefaultItem);
    painter->setFont(font);
    painter->setPen(textColor);
    const QFontMetrics metrics(font);
    const int tab = item->text.indexOf(QLatin1Char('\t'));
    const QString caption = tab < 0 ? item->text : item->text.left(tab);
    const QString shortcut = tab < 0 ? QString() : item->text.mid(tab + 1);
    // Captions start 4 pixels past the side bar and 4 below the top, with mnemonics shown
    // underlined.
    const QRect textRect(r.left() + sideBar + 4, r.top() + 4, r.width(), metrics.height());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption);
    if (!shortcut.isEmpty()) {
        // Shortcuts end 16 pixels before the right edge: a 156-wide item at x 0 with a 30-pixel
        // shortcut draws it from x 110.
        const int right = r.right() + 1 - 16;
        painter->drawText(QRect(right - metrics.horizontalAdvance(shortcut), r.top() + 4,
                                metrics.horizontalAdvance(shortcut), metrics.height()),
                          Qt::AlignLeft | Qt::AlignTop, shortcut);
    }
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // A filled right-pointing triangle, 9 pixels in from the right and centred vertically, in
        // the text colour.
        const int x = r.right() - 9;
        const int y = r.top() + r.height() / 2;
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(textColor);
        painter->drawPolygon(QPolygon({QPoint(x, y - 4), QPoint(x, y + 4), QPoint(x + 4, y)}));
    }

    const bool hasIcon = !item->icon.isNull();
    const bool ticked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    // A checked item with an icon gets a box behind the icon instead of a tick; without an icon
    // the tick picture is drawn, greyed when disabled.
    if (ticked && hasIcon) {
        painter->setPen(Qt::black);
        painter->setBrush(look_.selectedBackground);
        painter->drawRect(
            QRect(QPoint(r.left() + 2, r.top() + 1), QPoint(r.left() + 20, r.top() + 19)));
    } else if (ticked) {
        QPixmap tick = QPixmap::fromImage(look_.checked);
        if (!enabled) {
            tick = generatedIconPixmap(QIcon::Disabled, tick, item);
        }
        painter->drawPixmap(QPoint(r.left() + 4, r.top() + 3), tick);
    }
    if (hasIcon) {
        const QPixmap pixmap =
            item->icon.pixmap(QSize(16, 16), painter->device()->devicePixelRatio(),
                              enabled ? QIcon::Normal : QIcon::Disabled);
        // Drawn after the box, so the icon sits on top of it.
        painter->drawPixmap(QPoint(r.left() + 4, r.top() + 3), pixmap);
    }
    painter->restore();
}

TkalPopupMenu::TkalPopupMenu(QWidget* parent) : TkalPopupMenu(QString(), parent) {}

// Each popup owns its own style object; apply fills it before first use.
TkalPopupMenu::TkalPopupMenu(const QString& title, QWidget* parent)
    : QMenu(title, parent),
      font_(defaultMenuFont()),
      menuStyle_(std::make_unique<TkalMenuStyle>()) {
    apply();
}

TkalPopupMenu::~TkalPopupMenu() {
    // Submenus may outlive this menu, or this body by a moment; they must not
    // keep our style.
    std::function<void(QMenu*)> release = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu(); sub != nullptr && sub != menu) {
                release(sub);
            }
        }
        if (menu->style() == menuStyle_.get()) {
            menu->setStyle(nullptr);
        }
    };
    for (QMenu* menu : findChildren<QMenu*>()) {
        release(menu);
    }
    release(this);
}

void TkalPopupMenu::setUIStyle(TkalUIStyle style) {
    style_ = style;
    apply();
}

void TkalPopupMenu::setFileTheme(TkalFileTheme* theme) {
    theme_.set(
        this, theme, [this] { apply(); }, [this] { setUIStyle(TkalUIStyle::DeepBlue); });
    apply();
}

void TkalPopupMenu::setUseSystemFont(bool on) {
    systemFont_ = on;
    apply();
}

void TkalPopupMenu::setFlatMenu(bool on) {
    flat_ = on;
    apply();
}

void TkalPopupMenu::setMenuFont(const QFont& font) {
    font_ = font;
    apply();
}

QMenu* TkalPopupMenu::addSkinnedMenu(const QString& title) {
    // The new QMenu gets this popup's style straight away rather than at the next show.
    QMenu* menu = addMenu(title);
    spreadStyle(menu);
    return menu;
}

void TkalPopupMenu::apply() {
    MenuLook look = MenuLook::make(fileTheme(), style_, artScale(this));
    // The system font replaces the chosen one when asked for; the rest of the look comes from
    // MenuLook::make.
    look.font = systemFont_ ? QApplication::font("QMenu") : font_;
    look.flat = flat_;
    menuStyle_->setLook(look);
    spreadStyle(this);
    update();
}

void TkalPopupMenu::spreadStyle(QMenu* menu) {
    // setStyle is called only when the style differs; the font is set every time.
    if (menu->style() != menuStyle_.get()) {
        menu->setStyle(menuStyle_.get());
    }
    menu->setFont(menuStyle_->look().font);
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu(); sub != nullptr && sub != menu) {
            spreadStyle(sub);
        }
    }
}

void TkalPopupMenu::showEvent(QShowEvent* event) {
    // Items and submenus added since the style was applied are drawn alike.
    spreadStyle(this);
    QMenu::showEvent(event);
}

TkalTitleBarPopupMenu::TkalTitleBarPopupMenu(QWidget* parent) : TkalPopupMenu(parent) {
    // The mnemonics are N, X and C; a separator sets close apart.
    minimize_ = addAction(QStringLiteral("最小化(&N)"));
    maximize_ = addAction(QStringLiteral("最大化/还原(&X)"));
    addSeparator();
    close_ = addAction(QStringLiteral("关闭(&C)"));
}

void TkalTitleBarPopupMenu::updateEnabled(bool hasMin, bool hasMax, bool hasClose) {
    minimize_->setEnabled(hasMin);
    maximize_->setEnabled(hasMax);
    close_->setEnabled(hasClose);
}

// Starts with the default menu font, like each TkalPopupMenu.
TkalMainMenu::TkalMainMenu(QObject* parent) : QObject(parent), font_(defaultMenuFont()) {}

TkalMainMenu::~TkalMainMenu() {
    // Popups are created without a parent, so this object deletes those still alive; gone ones
    // read as null.
    for (const QPointer<TkalPopupMenu>& menu : menus_) {
        delete menu.data();
    }
}

TkalPopupMenu* TkalMainMenu::addMenu(const QString& title) {
    // No parent: ownership stays with menus_ and the destructor.
    auto* menu = new TkalPopupMenu(title);
    menu->setFileTheme(fileTheme());
    menu->setUIStyle(style_);
    menu->setUseSystemFont(systemFont_);
    menu->setMenuFont(font_);
    menus_.emplace_back(menu);
    // The filter turns item changes inside the popup into changed.
    menu->installEventFilter(this);
    // On deletion, null entries are pruned and listeners are told.
    connect(menu, &QObject::destroyed, this, [this] {
        std::erase_if(menus_, [](const QPointer<TkalPopupMenu>& m) { return m.isNull(); });
        emit changed();
    });
    emit changed();
    return menu;
}

bool TkalMainMenu::eventFilter(QObject* watched, QEvent* event) {
    // Items added to or removed from a menu change the shortcuts a window offers.
    if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved) {
        // TkalForm rebuilds its menu bar and shortcut actions on this signal.
        emit changed();
    }
    return QObject::eventFilter(watched, event);
}

// Live popups only, in the order they were added.
std::vector<TkalPopupMenu*> TkalMainMenu::menus() const {
    std::vector<TkalPopupMenu*> result;
    for (const QPointer<TkalPopupMenu>& menu : menus_) {
        if (menu != nullptr) {
            result.push_back(menu.data());
        }
    }
    return result;
}

void TkalMainMenu::setUIStyle(TkalUIStyle style) {
    style_ = style;
    for (TkalPopupMenu* menu : menus()) {
        menu->setUIStyle(style);
    }
    // changed is emitted so a bar repaints and reads the menus again.
    emit changed();
}

void TkalMainMenu::setFileTheme(TkalFileTheme* theme) {
    theme_.set(
        this, theme, [this] { setUIStyle(style_); }, [this] { setUIStyle(TkalUIStyle::DeepBlue); });
    for (TkalPopupMenu* menu : menus()) {
        menu->setFileTheme(theme);
    }
    emit changed();
}

void TkalMainMenu::setUseSystemFont(bool on) {
    systemFont_ = on;
    for (TkalPopupMenu* menu : menus()) {
        menu->setUseSystemFont(on);
    }
    emit changed();
}

void TkalMainMenu::setFont(const QFont& font) {
    font_ = font;
    for (TkalPopupMenu* menu : menus()) {
        menu->setMenuFont(font);
    }
    emit changed();
}

}  // namespace varnel::skin
