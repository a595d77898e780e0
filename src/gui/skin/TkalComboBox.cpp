/*
 * Draws a flat, style-coloured frame, drop-down button and arrow over a standard combo box after
 * Qt has painted it, and frames the open list the same way through an event filter. applyStyle
 * reads the border and button colours through SkinLook for the current style and linked theme; it
 * runs on construction, on a style or theme change and whenever the linked theme reloads,
 * overwriting colours set through the setters. showPopup and hidePopup install and remove that
 * filter around the list's lifetime.
 */
#include "skin/TkalComboBox.h"

#include "skin/SkinGeometry.h"
#include "skin/SkinLook.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionComboBox>

namespace varnel::skin {

TkalCustomComboBox::TkalCustomComboBox(QWidget* parent) : QComboBox(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMaxVisibleItems(8);
    // Starts from the style of the form found on the parent's window, so a box placed on a skinned
    // form matches it.
    style_ = OwnerFormStyle(parent != nullptr ? parent->window() : nullptr);
    applyStyle();
}

void TkalCustomComboBox::setUIStyle(TkalUIStyle style) {
    style_ = style;
    // Resetting the arrow here means a custom arrow colour lasts only until the next style change.
    arrow_ = Qt::black;
    applyStyle();
}

void TkalCustomComboBox::setFileTheme(TkalFileTheme* theme) {
    // A reload reapplies the colours from the file; when the theme is destroyed the box falls back
    // to DeepBlue.
    theme_.set(
        this, theme, [this] { applyStyle(); }, [this] { setUIStyle(TkalUIStyle::DeepBlue); });
    applyStyle();
}

void TkalCustomComboBox::applyStyle() {
    const SkinLook look(fileTheme(), style_);
    // Border and button are both replaced on every call, theme reloads included, so values from
    // setBorderColor and setButtonColor last only until then.
    border_ = look.qcolor(element::ControlBorderColor);
    button_ = look.qcolor(element::FormBackgroundColor);
    update();
}

void TkalCustomComboBox::setBorderColor(const QColor& color) {
    border_ = color;
    update();
}

void TkalCustomComboBox::setArrowColor(const QColor& color) {
    arrow_ = color;
    update();
}

void TkalCustomComboBox::setButtonColor(const QColor& color) {
    button_ = color;
    update();
}

QColor TkalCustomComboBox::faceColor() const {
    // Editable boxes show a Base-coloured text field and others a Button face, so the inner ring
    // matches whichever face Qt drew.
    return palette().color(isEditable() ? QPalette::Base : QPalette::Button);
}

QRect TkalCustomComboBox::buttonRect() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Inside the two frame lines, which stay whole around the button.
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this)
        .intersected(rect().adjusted(2, 2, -2, -2));
}

void TkalCustomComboBox::paintEvent(QPaintEvent* event) {
    // Qt paints first; everything below is drawn on top of it.
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(border_);
    // The -1 keeps the right and bottom edges of the one-pixel outline inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(faceColor());
    painter.drawRect(rect().adjusted(1, 1, -2, -2));

    const QRect button = buttonRect();
    if (style_ == TkalUIStyle::MacOS || style_ == TkalUIStyle::WinXP) {
        const QString name = style_ == TkalUIStyle::MacOS ? QStringLiteral("MACOS_COMBOBOX_BUTTON")
                                                          : QStringLiteral("WINXP_COMBOBOX_BUTTON");
        // The picture is stretched to the button rectangle and taken at the scale artScale reports
        // for this widget.
        painter.drawImage(button, namedPicture(name, artScale(this)));
    } else {
        painter.fillRect(button, button_);
        painter.setPen(border_);
        // The separator runs one pixel above and below the button, over the inner ring that
        // buttonRect leaves out.
        painter.drawLine(button.left(), button.top() - 1, button.left(), button.bottom() + 1);
    }
    // WinXP gets no drawn arrow, only its button picture.
    if (style_ != TkalUIStyle::WinXP) {
        const QPolygon arrow = geometry::comboArrow(button, height());
        // Antialiasing off keeps the small triangle on whole pixels.
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (isEnabled()) {
            painter.setPen(arrow_);
            painter.setBrush(arrow_);
            painter.drawPolygon(arrow);
        } else {
            // Disabled: a white copy one pixel down and right under a grey arrow gives an engraved
            // look.
            painter.setPen(Qt::white);
            painter.setBrush(Qt::white);
            painter.drawPolygon(arrow.translated(1, 1));
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.setBrush(QColor(0x80, 0x80, 0x80));
            painter.drawPolygon(arrow);
        }
    }
}

void TkalCustomComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    // The arrow colour depends on isEnabled, so an enable change needs a repaint.
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

void TkalCustomComboBox::showPopup() {
    QComboBox::showPopup();
    // The list lives in its own window; the filter goes only there, and only when that window
    // differs from the box's own.
    if (QWidget* popup = view()->window(); popup != nullptr && popup != window()) {
        popup->installEventFilter(this);
        popup->update();
    }
}

void TkalCustomComboBox::hidePopup() {
    if (QWidget* popup = view()->window(); popup != nullptr && popup != window()) {
        popup->removeEventFilter(this);
    }
    QComboBox::hidePopup();
    if (parentWidget() != nullptr) {
        parentWidget()->update();
    }
}

bool TkalCustomComboBox::eventFilter(QObject* watched, QEvent* event) {
    // The open list gets a frame in the border colour, over its own.
    if (event->type() == QEvent::Paint && watched == view()->window()) {
        auto* popup = static_cast<QWidget*>(watched);
        // The filter removes itself before forwarding the paint event, so Qt's own painting runs
        // without re-entering this filter, then comes back for the next paint.
        popup->removeEventFilter(this);
        QCoreApplication::sendEvent(popup, event);
        popup->installEventFilter(this);
        QPainter painter(popup);
        painter.setPen(border_);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(popup->rect().adjusted(0, 0, -1, -1));
        // Returning true keeps the already handled paint event from reaching the list a second
        // time.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

TkalComboBox::TkalComboBox(QWidget* parent) : TkalCustomComboBox(parent) {}

}  // namespace varnel::skin
