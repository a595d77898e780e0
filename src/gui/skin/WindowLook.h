#pragma once

#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QPalette>
#include <QProxyStyle>
#include <memory>

class QWidget;

namespace varnel::skin {

// The look every window of the program shares, taken from the main window's
// skin: one palette, one font, one spacing.
struct WindowLook {
    QColor window{0xF0, 0xF0, 0xF0};  // dialog faces
    QColor field{Qt::white};          // text fields, lists, drop-down lists
    QColor text{Qt::black};
    QColor accent{0x30, 0x8C, 0xC6};  // selection, progress, the default button
    QColor border{0xB4, 0xB4, 0xB4};  // frames and grid lines
    QColor header{0xE8, 0xE8, 0xE8};  // list headers
    QFont font;
    int spacing = 6;
};

QPalette windowPalette(const WindowLook& look);

// Fusion drawn in the look's colours: flat fields, combo boxes, list headers,
// buttons and progress bars; no icons on dialog buttons; every drop-down list
// opens below its box, editable or not.
class WindowStyle : public QProxyStyle {
    Q_OBJECT
public:
    // base: the style underneath (Fusion when null); the style takes it.
    explicit WindowStyle(const WindowLook& look, QStyle* base = nullptr);
    const WindowLook& look() const { return look_; }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

private:
    WindowLook look_;
};

// Every window of the application takes the look from now on: style,
// palette and font. base as for WindowStyle.
void applyWindowLook(const WindowLook& look, QStyle* base = nullptr);
// The look applied last, if any.
const WindowStyle* currentWindowStyle();

// A dialog's frame: a title with a close button (and a minimize button when
// asked), never a maximize button.
void useDialogFrame(QWidget* window, bool minimizeButton = false);

// A message box of the program: its title, the dialog frame, no button icons.
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons);

}  // namespace varnel::skin
