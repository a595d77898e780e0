/*
 * Keeps one process-wide label look and turns a skin description's colours, fonts and alignments
 * into Qt values. TSkinLabel widgets read that shared look each time they are measured or painted,
 * so replacing it through setCurrentLabelLook changes every label at once, and that call also asks
 * each existing label to re-measure and repaint. While the look's fromSkin flag is false, a label
 * uses its own font and its palette's window text colour.
 */
#include <QApplication>
#include <QPainter>

#include "skinfile/SkinLook.h"
#include "skinfile/TSkin.h"

namespace varnel::gui {
namespace {

// A function-local static is built on first use, whatever order statics are initialised in; every
// read and write of the look goes through here.
SkinLabelLook& labelLook() {
    static SkinLabelLook look;
    return look;
}

}  // namespace

QFont skinFont(const skinfile::TextStyle& style, const QString& skinFamily) {
    // An empty font name in the style falls back to the skin's own family.
    QFont font(style.font.empty() ? skinFamily : QString::fromStdString(style.font));
    font.setPixelSize(style.size);
    font.setBold(style.bold);
    return font;
}

QColor skinColour(std::uint32_t argb) {
    return QColor::fromRgba(argb);
}

Qt::Alignment skinAlignment(skinfile::Align align) {
    switch (align) {
        case skinfile::Align::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case skinfile::Align::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case skinfile::Align::Left:
            break;
    }
    // Align::Left and any value outside the switch end up left-aligned; every alignment is
    // vertically centred.
    return Qt::AlignLeft | Qt::AlignVCenter;
}

skin::WindowLook windowLook(const skinfile::SkinDesc& desc) {
    const skinfile::WindowColours& w = desc.windows;
    skin::WindowLook look;
    look.window = skinColour(w.window);
    look.field = skinColour(w.field);
    look.text = skinColour(w.text);
    look.accent = skinColour(w.accent);
    look.border = skinColour(w.border);
    look.header = skinColour(w.header);
    look.spacing = w.spacing;
    // A copy of the label style with bold cleared, so window text takes the label's family and
    // size but never its weight.
    skinfile::TextStyle plain = desc.label;
    plain.bold = false;
    look.font = skinFont(plain, QString::fromStdString(desc.font));
    return look;
}

const SkinLabelLook& currentLabelLook() {
    return labelLook();
}

void setCurrentLabelLook(const SkinLabelLook& look) {
    labelLook() = look;
    // Labels made before the skin was loaded take its look now.
    for (QWidget* widget : QApplication::allWidgets()) {
        // qobject_cast yields null for every widget that is not a TSkinLabel, so only labels are
        // touched.
        if (auto* label = qobject_cast<TSkinLabel*>(widget)) {
            label->updateGeometry();
            label->update();
        }
    }
}

TSkinLabel::TSkinLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

QString TSkinLabel::caption() const {
    return caption_;
}

void TSkinLabel::setCaption(const QString& text) {
    if (text == caption_) {
        return;
    }
    caption_ = text;
    // The accessible name drops the caption's surrounding spaces; the painted caption keeps them.
    setAccessibleName(text.trimmed());
    updateGeometry();
    update();
}

QSize TSkinLabel::sizeHint() const {
    const SkinLabelLook& look = currentLabelLook();
    const QFontMetrics metrics(look.fromSkin ? look.font : font());
    // Two pixels of slack on each side: a caption 40 px wide in a font 14 px high asks for 42 x
    // 16.
    return {metrics.horizontalAdvance(caption_) + 2, metrics.height() + 2};
}

QSize TSkinLabel::minimumSizeHint() const {
    // The minimum equals the hint, so a layout never squeezes the caption.
    return sizeHint();
}

void TSkinLabel::paintEvent(QPaintEvent*) {
    const SkinLabelLook& look = currentLabelLook();
    QPainter painter(this);
    painter.setFont(look.fromSkin ? look.font : font());
    painter.setPen(look.fromSkin ? look.colour : palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
}

}  // namespace varnel::gui
