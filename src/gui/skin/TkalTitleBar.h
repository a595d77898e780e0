#pragma once

#include "skin/SkinGeometry.h"
#include "skin/ThemeElements.h"
#include "skin/TkalFileTheme.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <vector>

#include <QMenu>

namespace varnel::skin {

class TkalTitleBar;
class TkalTitleBarPopupMenu;

enum class TkalTitleBarBtnType { kalMax = 0, kalMin, kalClose, kalHelp, kalControlBox, kalCustom };
enum class TkalTitleBarAlign { kalLeft = 0, kalRight, kalClient };

// One window button of a title bar, with its three pictures.
class TkalTitleBarButton : public QObject {
    Q_OBJECT
public:
    explicit TkalTitleBarButton(TkalTitleBar* bar);

    TkalTitleBarBtnType buttonType() const { return type_; }
    // Refused, with a message, when another button of the bar is the control box.
    void setButtonType(TkalTitleBarBtnType type);
    TkalUIStyle uiStyle() const { return style_; }
    // Cuts the pictures for the button's type from the bar's strip.
    void setUIStyle(TkalUIStyle style);
    bool transparent() const { return transparent_; }
    void setTransparent(bool on);
    int top() const { return top_; }
    void setTop(int top);
    bool isVisible() const { return visible_; }
    void setVisible(bool on);
    QMenu* controlBoxMenu() const { return menu_; }
    void setControlBoxMenu(QMenu* menu);

    QImage picNormal() const { return normal_; }
    QImage picMouseOn() const { return mouseOn_; }
    QImage picMouseDown() const { return mouseDown_; }
    void setPictures(const QImage& normal, const QImage& mouseOn, const QImage& mouseDown);
    // Shows frames 10..12 (restore) instead of 7..9 on a kalMax button.
    void setRestoreGlyph(bool restore);
    bool showsRestoreGlyph() const { return restore_; }

private:
    void loadPictures();
    void changed();

    TkalTitleBar* bar_;
    TkalTitleBarBtnType type_ = TkalTitleBarBtnType::kalCustom;
    TkalUIStyle style_ = TkalUIStyle::DeepBlue;
    bool transparent_ = false;
    int top_ = 2;
    bool visible_ = true;
    bool restore_ = false;
    QPointer<QMenu> menu_;
    QImage normal_, mouseOn_, mouseDown_;
};

// One picture band of a title bar.
class TkalTitleBarSection : public QObject {
    Q_OBJECT
public:
    explicit TkalTitleBarSection(TkalTitleBar* bar);

    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    int width() const { return width_; }
    void setWidth(int width);
    TkalTitleBarAlign align() const { return align_; }
    // Refused, with a message, when another section is the client section.
    void setAlign(TkalTitleBarAlign align);
    QImage picture() const { return picture_; }
    void setPicture(const QImage& picture);
    // A client section is always stretched.
    bool stretch() const { return stretch_ || align_ == TkalTitleBarAlign::kalClient; }
    void setStretch(bool on);

private:
    void changed();

    TkalTitleBar* bar_;
    bool autoSize_ = false;
    int width_ = 10;
    TkalTitleBarAlign align_ = TkalTitleBarAlign::kalLeft;
    QImage picture_;
    bool stretch_ = false;
};

// The skinned caption of a frameless window: three picture sections, the
// window buttons from one strip, the caption shortened to fit, dragging,
// double-click maximize and the title-bar menu.
class TkalTitleBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(varnel::skin::TkalUIStyle UIStyle READ uiStyle WRITE setUIStyle)
    Q_PROPERTY(varnel::skin::TkalFileTheme* FileTheme READ fileTheme WRITE setFileTheme)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(bool Custom READ custom WRITE setCustom)

public:
    explicit TkalTitleBar(QWidget* parent = nullptr);
    ~TkalTitleBar() override;

    TkalUIStyle uiStyle() const { return style_; }
    void setUIStyle(TkalUIStyle style);
    TkalFileTheme* fileTheme() const { return theme_.get(); }
    void setFileTheme(TkalFileTheme* theme);
    bool custom() const { return custom_; }
    void setCustom(bool on) { custom_ = on; }
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    int buttonInterval() const { return interval_; }
    void setButtonInterval(int pixels);
    int leftBtnXOffset() const { return leftOffset_; }
    void setLeftBtnXOffset(int x);
    int rightBtnXOffset() const { return rightOffset_; }
    void setRightBtnXOffset(int x);
    bool drawAppIcon() const { return drawAppIcon_; }
    void setDrawAppIcon(bool on);
    int roundCorner() const { return roundCorner_; }
    void setRoundCorner(int r);
    bool windowActive() const { return active_; }
    void setWindowActive(bool on);
    QColor captionColor() const { return captionColor_; }
    void setCaptionColor(const QColor& color);
    // Colour of the outline of the round corners (FormBorderColor).
    QColor outlineColor() const { return outlineColor_; }

    // Collections. The bar owns its items.
    const std::vector<TkalTitleBarButton*>& buttons() const { return buttons_; }
    TkalTitleBarButton* addButton(TkalTitleBarBtnType type);
    void removeButton(TkalTitleBarButton* button);
    const std::vector<TkalTitleBarSection*>& sections() const { return sections_; }
    TkalTitleBarSection* addSection();
    void clearSections();
    TkalTitleBarPopupMenu* titleBarMenu() const { return menu_; }

    // Where each button is drawn for the current width (null for hidden ones
    // and the control box), and the control box area.
    std::vector<QRect> buttonRects() const;
    QRect controlBoxRect() const;
    // Index in buttons() of the button at `pos`, or -1.
    int buttonAt(const QPoint& pos) const;
    int hoveredIndex() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    // The caption as drawn, after shortening, and where it starts.
    QString drawnCaption() const;
    int captionLeft() const;
    int captionRoom() const;

    // The action of a button: maximize/restore, minimize, close, control box
    // menu. Custom and help buttons only raise their signals.
    void performAction(int index);
    // Maximizes or restores the window, as every kalMax button does.
    void toggleMaximized();
    // Shows the restore glyph on the kalMax buttons while the window is maximized.
    void updateMaximizeGlyph();
    void popupTitleBarMenu();

    // Called by the style change of a button or section.
    void itemChanged();
    // Used by TkalForm after its own style application.
    void applyStyle(bool fromThemeAssignment);
    int artScale() const { return scale_; }
    int captionBandHeight() const { return bandHeight_; }

signals:
    void customButtonClicked(int index);
    void helpButtonClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool onSkinnedForm() const;
    bool windowMaximized() const;
    void beginMove(const QPoint& globalPos);
    int leftmostButtonX() const;

    TkalUIStyle style_ = TkalUIStyle::DeepBlue;
    ThemeLink theme_;
    bool custom_ = false;
    bool autoSize_ = false;
    QString caption_;
    int interval_ = 0;
    int leftOffset_ = 0;
    int rightOffset_ = 0;
    bool drawAppIcon_ = false;
    int roundCorner_ = 0;
    bool active_ = true;
    QColor captionColor_ = Qt::white;
    QColor outlineColor_ = Qt::black;
    int bandHeight_ = 0;
    int captionTop_ = 0;
    int scale_ = 1;
    std::vector<TkalTitleBarButton*> buttons_;
    std::vector<TkalTitleBarSection*> sections_;
    TkalTitleBarPopupMenu* menu_ = nullptr;

    mutable int hovered_ = -1;
    // The mouse position in the bar, while the mouse is over it.
    QPoint hoverPos_;
    bool hoverKnown_ = false;
    bool pressed_ = false;
    // A press outside the buttons waits for the mouse to move before the
    // window is dragged, so that double clicks reach the bar.
    bool dragArmed_ = false;
    QPoint pressPos_;
    bool manualMove_ = false;
    QPoint moveOrigin_;
    QPoint windowOrigin_;
    QPointer<QWidget> watchedWindow_;
};

}  // namespace varnel::skin
