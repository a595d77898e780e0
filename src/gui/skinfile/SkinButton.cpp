/*
 * Paints a skin button: the button's current state picks an image from its object description, and
 * that picture, drawn at the device's pixel ratio, is stretched over the whole widget.
 */
#include <QPaintEngine>

#include "skinfile/TSkinImpl.h"

namespace varnel::gui {

qreal pixelRatio(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    // Prefers the paint engine's device and falls back to the painter's own device.
    QPaintDevice* device =
        engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return device->devicePixelRatioF();
}

void SkinButton::paintEvent(QPaintEvent*) {
    const TSkin::Impl& impl = skin_->impl();
    const skinfile::SkinObjectDesc* desc = impl.objectDesc(index_);
    if (!desc || !impl.pictures) {
        return;
    }
    QPainter painter(this);
    const QPixmap picture = impl.pictures->picture(
        skinfile::imageFor(*desc, impl.buttonState(*this)).name, pixelRatio(painter));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), picture);
}

}  // namespace varnel::gui
