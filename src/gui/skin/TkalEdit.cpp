/*
 * Turns off the platform frame of a line edit and paints a two-ring frame over Qt's painting: the
 * outer ring in the border colour from SkinLook, the inner ring in the Base colour.
 */
#include "skin/TkalEdit.h"

#include "skin/SkinLook.h"

#include <QPainter>

namespace varnel::skin {

TkalEdit::TkalEdit(QWidget* parent) : QLineEdit(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFrame(false);
    // The platform border is off; two pixels stay free for our frame.
    setContentsMargins(2, 2, 2, 2);
    // The first style comes from the form on the parent's window.
    style_ = OwnerFormStyle(parent != nullptr ? parent->window() : nullptr);
    applyStyle();
}

void TkalEdit::setUIStyle(TkalUIStyle style) {
    style_ = style;
    applyStyle();
}

void TkalEdit::setFileTheme(TkalFileTheme* theme) {
    theme_.set(
        this, theme, [this] { applyStyle(); }, [this] { setUIStyle(TkalUIStyle::DeepBlue); });
    applyStyle();
}

void TkalEdit::setBorderColor(const QColor& color) {
    border_ = color;
    update();
}

void TkalEdit::applyStyle() {
    const SkinLook look(fileTheme(), style_);
    // Runs again on each theme reload, replacing any colour given to setBorderColor.
    border_ = look.qcolor(element::ControlBorderColor);
    update();
}

void TkalEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(border_);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Base));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

}  // namespace varnel::skin
