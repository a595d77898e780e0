#pragma once

#include "skin/ThemeElements.h"
#include "skin/TkalFileTheme.h"

#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>

#include <memory>
#include <vector>

namespace varnel::skin {

// What an owner-drawn menu draws with, taken from a style or theme.
struct MenuLook {
    bool macStyle = false;
    int sideBarWidth = 26;
    int itemHeight = 21;
    int separatorHeight = 5;
    QColor separatorColor;
    QColor sideBarColor;
    QColor background;
    QColor text;
    QColor selectedBorder;
    QColor selectedBackground;
    QColor selectedText;
    QColor formBackground;
    QImage menuBar;     // MacOS: stretched under items and separators
    QImage menuSelect;  // MacOS: stretched under the selected item
    QImage checked;     // the tick, white made transparent
    QFont font;
    bool flat = true;

    static MenuLook make(const TkalFileTheme* theme, TkalUIStyle style, int scale);
};

// The measure of a menu item: the item height (or the separator height for
// "-"), and caption + shortcut + side bar + 40 wide.
QSize measureMenuItem(const MenuLook& look, bool separator, int captionWidth, int shortcutWidth);

// Draws the items of the skinned menus; the menus themselves stay Qt's.
class TkalMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    TkalMenuStyle();
    void setLook(const MenuLook& look) { look_ = look; }
    const MenuLook& look() const { return look_; }

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    MenuLook look_;
};

// A popup menu drawn by the skin, at every depth.
class TkalPopupMenu : public QMenu {
    Q_OBJECT
    Q_PROPERTY(varnel::skin::TkalUIStyle UIStyle READ uiStyle WRITE setUIStyle)
    Q_PROPERTY(varnel::skin::TkalFileTheme* FileTheme READ fileTheme WRITE setFileTheme)
    Q_PROPERTY(bool UseSystemFont READ useSystemFont WRITE setUseSystemFont)
    Q_PROPERTY(bool FlatMenu READ flatMenu WRITE setFlatMenu)

public:
    explicit TkalPopupMenu(QWidget* parent = nullptr);
    explicit TkalPopupMenu(const QString& title, QWidget* parent = nullptr);
    ~TkalPopupMenu() override;

    TkalUIStyle uiStyle() const { return style_; }
    void setUIStyle(TkalUIStyle style);
    TkalFileTheme* fileTheme() const { return theme_.get(); }
    void setFileTheme(TkalFileTheme* theme);
    bool useSystemFont() const { return systemFont_; }
    void setUseSystemFont(bool on);
    bool flatMenu() const { return flat_; }
    void setFlatMenu(bool on);
    // The font items are drawn in unless UseSystemFont is set.
    QFont menuFont() const { return font_; }
    void setMenuFont(const QFont& font);

    // A submenu drawn the same way.
    QMenu* addSkinnedMenu(const QString& title);
    const MenuLook& look() const { return menuStyle_->look(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply();
    void spreadStyle(QMenu* menu);

    TkalUIStyle style_ = TkalUIStyle::DeepBlue;
    ThemeLink theme_;
    bool systemFont_ = false;
    bool flat_ = true;
    QFont font_;
    std::unique_ptr<TkalMenuStyle> menuStyle_;
};

// The menu of a title bar: minimize, maximize/restore, close.
class TkalTitleBarPopupMenu : public TkalPopupMenu {
    Q_OBJECT
public:
    explicit TkalTitleBarPopupMenu(QWidget* parent = nullptr);

    QAction* minimizeAction() const { return minimize_; }
    QAction* maximizeAction() const { return maximize_; }
    QAction* closeAction() const { return close_; }
    // Enables each item only when the bar has the matching button.
    void updateEnabled(bool hasMin, bool hasMax, bool hasClose);

private:
    QAction* minimize_;
    QAction* maximize_;
    QAction* close_;
};

// A window's main menu: its top-level items, each opening a skinned popup.
// TkalForm shows it as its menu bar.
class TkalMainMenu : public QObject {
    Q_OBJECT
    Q_PROPERTY(varnel::skin::TkalUIStyle UIStyle READ uiStyle WRITE setUIStyle)
    Q_PROPERTY(varnel::skin::TkalFileTheme* FileTheme READ fileTheme WRITE setFileTheme)
    Q_PROPERTY(bool UseSystemFont READ useSystemFont WRITE setUseSystemFont)

public:
    explicit TkalMainMenu(QObject* parent = nullptr);
    ~TkalMainMenu() override;

    TkalPopupMenu* addMenu(const QString& title);
    std::vector<TkalPopupMenu*> menus() const;

    TkalUIStyle uiStyle() const { return style_; }
    void setUIStyle(TkalUIStyle style);
    TkalFileTheme* fileTheme() const { return theme_.get(); }
    void setFileTheme(TkalFileTheme* theme);
    bool useSystemFont() const { return systemFont_; }
    void setUseSystemFont(bool on);
    QFont font() const { return font_; }
    void setFont(const QFont& font);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TkalUIStyle style_ = TkalUIStyle::DeepBlue;
    ThemeLink theme_;
    bool systemFont_ = false;
    QFont font_;
    std::vector<QPointer<TkalPopupMenu>> menus_;
};

// "MS Sans Serif" at 8 points, or its nearest relative on this system.
QFont defaultMenuFont();

}  // namespace varnel::skin
