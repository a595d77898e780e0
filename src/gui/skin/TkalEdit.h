/*
 * Declares the edit box's style, linked theme and border colour as Qt properties; setting the
 * style or theme recomputes the border through applyStyle, while setBorderColor only repaints.
 */
#pragma once

#include "skin/ThemeElements.h"
#include "skin/TkalFileTheme.h"

#include <QColor>
#include <QLineEdit>

namespace varnel::skin {

// A standard edit box with a flat frame in the style's border colour.
class TkalEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(varnel::skin::TkalUIStyle UIStyle READ uiStyle WRITE setUIStyle)
    Q_PROPERTY(varnel::skin::TkalFileTheme* FileTheme READ fileTheme WRITE setFileTheme)
    Q_PROPERTY(QColor BorderColor READ borderColor WRITE setBorderColor)

public:
    explicit TkalEdit(QWidget* parent = nullptr);

    TkalUIStyle uiStyle() const { return style_; }
    void setUIStyle(TkalUIStyle style);
    TkalFileTheme* fileTheme() const { return theme_.get(); }
    void setFileTheme(TkalFileTheme* theme);
    QColor borderColor() const { return border_; }
    void setBorderColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyStyle();

    // Replaced in the constructor by the owner form's style.
    TkalUIStyle style_ = TkalUIStyle::DeepBlue;
    // Calls applyStyle when the theme reloads and drops the box to DeepBlue when the theme is
    // destroyed.
    ThemeLink theme_;
    // Rewritten by every applyStyle.
    QColor border_;
};

}  // namespace varnel::skin
