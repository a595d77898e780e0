/*
 * Builds one application-wide look from a WindowLook: a palette, a font, and a proxy style over
 * Fusion. The style flattens fields, buttons, list headers, progress bars and combo boxes, and
 * removes icons from dialog buttons. applyWindowLook installs all three at once, and
 * currentWindowStyle finds the installed style again. useDialogFrame and makeMessageBox give
 * dialogs and message boxes the same frame and button look.
 */
#include "skin/WindowLook.h"

#include "skin/SkinGeometry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace varnel::skin {
namespace {

// share is the weight of a. For example, 0.45 gives 45 % of a and 55 % of b in each channel. The
// result is always opaque.
QColor mix(const QColor& a, const QColor& b, qreal share) {
    return QColor::fromRgbF(a.redF() * share + b.redF() * (1 - share),
                            a.greenF() * share + b.greenF() * (1 - share),
                            a.blueF() * share + b.blueF() * (1 - share));
}

// A rectangle's outline, drawn inside it.
void outline(QPainter* painter, const QRect& rect, const QColor& colour) {
    painter->setPen(colour);
    painter->setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel wider and taller than the rectangle, so shrinking it by one
    // keeps the outline inside rect.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
}

}  // namespace

QPalette windowPalette(const WindowLook& look) {
    QPalette p;
    const QColor placeholder = mix(look.text, look.field, 0.45);
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, look.window},
        {QPalette::WindowText, look.text},
        {QPalette::Base, look.field},
        {QPalette::AlternateBase, look.header},
        {QPalette::ToolTipBase, look.field},
        {QPalette::ToolTipText, look.text},
        {QPalette::PlaceholderText, placeholder},
        {QPalette::Text, look.text},
        // Buttons and closed drop-down lists are faced like fields.
        {QPalette::Button, look.field},
        {QPalette::ButtonText, look.text},
        {QPalette::BrightText, Qt::white},
        {QPalette::Light, look.field.lighter(110)},
        {QPalette::Midlight, mix(look.window, look.field, 0.5)},
        {QPalette::Mid, look.border},
        {QPalette::Dark, look.border.darker(130)},
        {QPalette::Shadow, look.border.darker(200)},
        {QPalette::Highlight, look.accent},
        {QPalette::HighlightedText, Qt::white},
        {QPalette::Link, look.accent},
        {QPalette::LinkVisited, look.accent.darker(130)},
    };
    // Every colour group gets the colour first. The Disabled overrides below must follow, or this
    // loop would replace them.
    for (const auto& [role, colour] : roles) {
        p.setColor(QPalette::All, role, colour);
    }
    // Disabled text is a 45 % text, 55 % window blend. The combo arrow below uses the same blend.
    const QColor grey = mix(look.text, look.window, 0.45);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, grey);
    }
    p.setColor(QPalette::Disabled, QPalette::Base, look.window);
    p.setColor(QPalette::Disabled, QPalette::Button, look.window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, look.border);
    return p;
}

// A null base creates Fusion. QProxyStyle takes ownership of whichever base style it gets.
WindowStyle::WindowStyle(const WindowLook& look, QStyle* base)
    : QProxyStyle(base != nullptr ? base : QStyleFactory::create(QStringLiteral("Fusion"))),
      look_(look) {}

int WindowStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_DialogButtonBox_ButtonsHaveIcons:
            return 0;
        // Editable or not, a list opens below its box.
        case SH_ComboBox_Popup:
            return 0;
        case SH_Table_GridLineColor:
            // Qt reads this hint as a QRgb packed into the int.
            return static_cast<int>(look_.border.rgba());
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

int WindowStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                             const QWidget* widget) const {
    switch (metric) {
        case PM_LayoutHorizontalSpacing:
        case PM_LayoutVerticalSpacing:
            return look_.spacing;
        case PM_LayoutLeftMargin:
        case PM_LayoutTopMargin:
        case PM_LayoutRightMargin:
        case PM_LayoutBottomMargin:
            // Margins are one and a half spacings with integer division. A spacing of 6 gives 9,
            // and a spacing of 5 gives 7.
            return look_.spacing + look_.spacing / 2;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void WindowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    switch (element) {
        // Line edits get only a frame with no fill. The frame turns accent-coloured while the edit
        // has focus.
        case PE_FrameLineEdit: {
            painter->save();
            outline(painter, option->rect,
                    option->state & State_HasFocus ? look_.accent : look_.border);
            painter->restore();
            return;
        }
        case PE_PanelButtonCommand: {
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            const bool isDefault =
                button != nullptr && (button->features & QStyleOptionButton::DefaultButton);
            const bool enabled = option->state & State_Enabled;
            // Checked buttons draw as pressed too.
            const bool down = option->state & (State_Sunken | State_On);
            const bool hover = enabled && (option->state & State_MouseOver);
            // The order is pressed, then hover, then rest. Disabled overrides all three with the
            // window colour.
            QColor fill = down ? look_.header.darker(108) : hover ? look_.header : look_.field;
            if (!enabled) {
                fill = look_.window;
            }
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(enabled && (isDefault || (option->state & State_HasFocus))
                                ? look_.accent
                                : look_.border);
            painter->setBrush(fill);
            // The half-pixel inset puts the antialiased one-pixel border on pixel centres, so it
            // stays sharp.
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            painter->restore();
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void WindowStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const {
    switch (element) {
        case CE_HeaderSection:
        case CE_HeaderEmptyArea: {
            // Flat, with a line under it and short lines between the sections.
            const QRect r = option->rect;
            painter->save();
            painter->fillRect(r, look_.header);
            painter->setPen(look_.border);
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
            // The divider is drawn only between horizontal sections, not after the last or a lone
            // one. It sits on the right edge, 4 pixels short at top and bottom.
            if (header != nullptr && header->orientation == Qt::Horizontal &&
                header->position != QStyleOptionHeader::End &&
                header->position != QStyleOptionHeader::OnlyOneSection) {
                painter->drawLine(r.right(), r.top() + 4, r.right(), r.bottom() - 4);
            }
            painter->restore();
            return;
        }
        case CE_ProgressBarGroove:
        case CE_ProgressBarContents: {
            const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
            // Vertical bars and foreign options fall through to Fusion's drawing.
            if (bar == nullptr || !(bar->state & State_Horizontal)) {
                break;
            }
            QRectF r = bar->rect;
            QColor colour = look_.header;
            if (element == CE_ProgressBarContents) {
                // The difference is taken in 64 bits so that extreme int ranges cannot overflow.
                // For example, minimum 0, maximum 200 and progress 50 give a share of 0.25, so the
                // contents fill a quarter of the width. A value outside the range is clamped.
                const qint64 range = qint64(bar->maximum) - bar->minimum;
                // A bar without a range is busy: it shows full.
                const qreal share =
                    range > 0 ? qreal(qint64(bar->progress) - bar->minimum) / qreal(range) : 1.0;
                r.setWidth(r.width() * std::clamp<qreal>(share, 0, 1));
                colour = bar->state & State_Enabled ? look_.accent : look_.border;
            }
            // Progress at the minimum leaves nothing to draw.
            if (r.width() <= 0) {
                return;
            }
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
            // The radius is capped at half the height, so thin bars still round properly.
            const qreal radius = std::min<qreal>(4, r.height() / 2);
            painter->drawRoundedRect(r, radius, radius);
            painter->restore();
            return;
        }
        default:
            break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void WindowStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     QPainter* painter, const QWidget* widget) const {
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // Only combo boxes that carry a combo option get the flat drawing. Everything else goes to the
    // base style.
    if (control != CC_ComboBox || combo == nullptr) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The drop-down lists of every window, as the main window's format box:
    // a field in a one-pixel frame, a line before the button, a small arrow.
    const QRect r = combo->rect;
    const bool enabled = combo->state & State_Enabled;
    painter->save();
    painter->fillRect(r, enabled ? look_.field : look_.window);
    outline(painter, r, combo->state & State_HasFocus ? look_.accent : look_.border);
    // The arrow area is clipped two pixels inside the frame, so the separator line and arrow never
    // touch the outline.
    const QRect button = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget)
                             .intersected(r.adjusted(2, 2, -2, -2));
    painter->setPen(look_.border);
    painter->drawLine(button.left(), button.top() - 1, button.left(), button.bottom() + 1);
    const QColor arrow = enabled ? look_.text : mix(look_.text, look_.window, 0.45);
    painter->setPen(arrow);
    painter->setBrush(arrow);
    painter->drawPolygon(geometry::comboArrow(button, r.height()));
    painter->restore();
}

void WindowStyle::polish(QWidget* widget) {
    // The base polish runs first, so the icon removal below has the last word.
    QProxyStyle::polish(widget);
    // Buttons made before the look came may carry the desktop's icons.
    if (auto* button = qobject_cast<QPushButton*>(widget);
        button != nullptr && qobject_cast<QDialogButtonBox*>(button->parentWidget()) != nullptr) {
        // Only push buttons that sit directly in a QDialogButtonBox lose their icon.
        button->setIcon(QIcon());
    }
}

void applyWindowLook(const WindowLook& look, QStyle* base) {
    // QApplication takes ownership of the new style and applies it, with the palette and font, to
    // all widgets.
    QApplication::setStyle(new WindowStyle(look, base));
    QApplication::setPalette(windowPalette(look));
    QApplication::setFont(look.font);
}

const WindowStyle* currentWindowStyle() {
    // This is null while any other style is installed, for example before the first
    // applyWindowLook.
    return qobject_cast<const WindowStyle*>(QApplication::style());
}

void useDialogFrame(QWidget* window, bool minimizeButton) {
    // CustomizeWindowHint drops the default title buttons, so only the hints listed here appear,
    // and never a maximize button.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minimizeButton) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    window->setWindowFlags(flags);
}

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons) {
    // The box's title is always the application display name.
    auto box = std::make_unique<QMessageBox>(icon, QApplication::applicationDisplayName(), text,
                                             buttons, parent);
    useDialogFrame(box.get());
    // This clears the icons of the buttons the box has at this point.
    for (QAbstractButton* button : box->buttons()) {
        button->setIcon(QIcon());
    }
    return box;
}

}  // namespace varnel::skin
