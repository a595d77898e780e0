#pragma once

#include "base/Version.h"
#include "skin/ThemeElements.h"
#include "skin/TkalFileTheme.h"
#include "skin/TkalMenus.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <vector>

#include <QMenu>

namespace varnel::skin {

class TkalTitleBar;

class TkalMenuBar;

// Placed on a top-level widget, turns it into a skinned window: no platform
// frame, a border of its own, a TkalTitleBar at the top, the main menu as a
// menu bar under it, moving and resizing by mouse, round top corners, and
// maximizing into the work area. The content goes into FormPanel.
class TkalForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(varnel::skin::TkalUIStyle UIStyle READ uiStyle WRITE setUIStyle)
    Q_PROPERTY(varnel::skin::TkalFileTheme* FileTheme READ fileTheme WRITE setFileTheme)
    Q_PROPERTY(bool UIStyleAutoUpdateSub READ autoUpdateSub WRITE setAutoUpdateSub)
    Q_PROPERTY(bool TitleBarCustom READ titleBarCustom WRITE setTitleBarCustom)
    Q_PROPERTY(bool TitleBarVisible READ titleBarVisible WRITE setTitleBarVisible)
    Q_PROPERTY(bool TitleBarDrawAppIcon READ titleBarDrawAppIcon WRITE setTitleBarDrawAppIcon)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(int BorderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor BorderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(QColor MenuBarColor READ menuBarColor WRITE setMenuBarColor)
    Q_PROPERTY(int MenuBarHeight READ menuBarHeight WRITE setMenuBarHeight)
    Q_PROPERTY(int RoundCorner READ roundCorner WRITE setRoundCorner)
    Q_PROPERTY(QString Version READ version WRITE setVersion)

public:
    // `form` is the window to skin; any other parent only gets the panel.
    // Raises std::logic_error when the form already has a TkalForm.
    explicit TkalForm(QWidget* form);
    ~TkalForm() override;

    TkalUIStyle uiStyle() const { return style_; }
    void setUIStyle(TkalUIStyle style);
    TkalFileTheme* fileTheme() const { return theme_.get(); }
    void setFileTheme(TkalFileTheme* theme);
    bool autoUpdateSub() const { return autoUpdateSub_; }
    void setAutoUpdateSub(bool on) { autoUpdateSub_ = on; }
    bool titleBarCustom() const;
    void setTitleBarCustom(bool on);
    bool titleBarVisible() const;
    void setTitleBarVisible(bool on);
    bool titleBarDrawAppIcon() const;
    void setTitleBarDrawAppIcon(bool on);
    QString caption() const;
    void setCaption(const QString& caption);
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int width);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor menuBarColor() const { return menuBarColor_; }
    void setMenuBarColor(const QColor& color);
    int menuBarHeight() const { return menuBarHeight_; }
    void setMenuBarHeight(int height);
    int roundCorner() const;
    void setRoundCorner(int r);
    QString version() const { return QStringLiteral(VARNEL_VERSION); }
    void setVersion(const QString&) {}

    // The size of the frame panel: the form becomes Width + 2 x BorderWidth
    // wide and Height + BorderWidth + BorderWidth / 2 high.
    void setPanelWidth(int width);
    void setPanelHeight(int height);

    QWidget* formPanel() const { return formPanel_; }
    // Refused, with a message, for the frame itself.
    void setFormPanel(QWidget* panel);
    TkalMainMenu* menu() const { return menu_; }
    void setMenu(TkalMainMenu* menu);
    TkalMenuBar* menuBar() const { return menuBar_; }
    QMenu* popupMenu() const { return popupMenu_; }
    void setPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    TkalTitleBar* titleBar() const { return titleBar_; }
    QWidget* form() const { return form_; }
    // The window region with round top corners, after a size or corner change.
    void updateWindowRegion();

signals:
    void titleBarCustomButtonClicked(int index);
    void titleBarHelpButtonClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyStyle();
    void layoutFrame();
    void paintBorder(QWidget* form);
    bool handleEdgeMouse(QWidget* target, QEvent* event);
    bool handleMenuKey(QKeyEvent* event);
    void rebuildMenuBar();
    void dropShortcutActions();

    QPointer<QWidget> form_;
    TkalTitleBar* titleBar_ = nullptr;
    TkalMenuBar* menuBar_ = nullptr;
    QPointer<QWidget> formPanel_;
    QPointer<TkalMainMenu> menu_;
    std::vector<QPointer<QAction>> shortcutActions_;
    QPointer<QMenu> popupMenu_;
    ThemeLink theme_;
    TkalUIStyle style_ = TkalUIStyle::DeepBlue;
    bool autoUpdateSub_ = false;
    bool sizeable_ = true;
    int borderWidth_ = 1;
    QColor borderColor_ = Qt::black;
    QColor color_;
    QColor menuBarColor_;
    int menuBarHeight_ = 22;
    QImage backgroundTile_;

    // Edge resizing when the platform cannot do it.
    Qt::Edges resizeEdges_;
    QPoint resizeOrigin_;
    QRect resizeStart_;
    bool cursorSet_ = false;
    bool paintingForm_ = false;
};

}  // namespace varnel::skin
