#pragma once

#include "skin/ThemeElements.h"
#include "skin/TkalFileTheme.h"

#include <QColor>
#include <QComboBox>

namespace varnel::skin {

// A standard combo box with a flat frame in the style's colours, painted after
// the standard painting; its behaviour and keys are Qt's own.
class TkalCustomComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(varnel::skin::TkalUIStyle UIStyle READ uiStyle WRITE setUIStyle)
    Q_PROPERTY(varnel::skin::TkalFileTheme* FileTheme READ fileTheme WRITE setFileTheme)
    Q_PROPERTY(QColor BorderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor ArrowColor READ arrowColor WRITE setArrowColor)
    Q_PROPERTY(QColor ButtonColor READ buttonColor WRITE setButtonColor)

public:
    explicit TkalCustomComboBox(QWidget* parent = nullptr);

    TkalUIStyle uiStyle() const { return style_; }
    // Resets the arrow to black and takes the style's border and button colours.
    void setUIStyle(TkalUIStyle style);
    TkalFileTheme* fileTheme() const { return theme_.get(); }
    void setFileTheme(TkalFileTheme* theme);
    QColor borderColor() const { return border_; }
    void setBorderColor(const QColor& color);
    QColor arrowColor() const { return arrow_; }
    void setArrowColor(const QColor& color);
    QColor buttonColor() const { return button_; }
    void setButtonColor(const QColor& color);
    // The face the inner frame line hides the platform edge with.
    QColor faceColor() const;
    // Where the drop-down button is.
    QRect buttonRect() const;

    void hidePopup() override;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyStyle();

    TkalUIStyle style_ = TkalUIStyle::DeepBlue;
    ThemeLink theme_;
    QColor border_;
    QColor arrow_ = Qt::black;
    QColor button_;
};

class TkalComboBox : public TkalCustomComboBox {
    Q_OBJECT
public:
    explicit TkalComboBox(QWidget* parent = nullptr);
};

}  // namespace varnel::skin
