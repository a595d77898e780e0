/*
 * Lets a skin object, found by its index into the skin's state list, read and change its live
 * rectangle, value and enabled flag, and read its description's rectangle and texts. Accessors
 * that touch the state list check for a negative index first and then return an empty rectangle or
 * zero, or do nothing.
 */
#include <algorithm>

#include "skinfile/TSkinImpl.h"

namespace varnel::gui {

SkinObject::SkinObject(TSkin* skin, int index) : skin_(skin), index_(index) {}

QString SkinObject::GetName() const {
    return name_;
}

SkinRect SkinObject::GetRect() const {
    if (index_ < 0) {
        return {};
    }
    const skinfile::Rect& r = skin_->impl().states[static_cast<std::size_t>(index_)].rect;
    // Stored as origin plus size but returned as edges: x 10 with width 30 gives left 10, right
    // 40.
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

SkinRect SkinObject::placedRect() const {
    if (index_ < 0) {
        return {};
    }
    const skinfile::Rect& r = skin_->impl().states[static_cast<std::size_t>(index_)].placed;
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// Reads the skin file's description rather than the live state, so SetRect does not change it.
SkinRect SkinObject::designRect() const {
    const skinfile::SkinObjectDesc* d = skin_->impl().objectDesc(index_);
    if (d == nullptr) {
        return {};
    }
    return {d->rect.x, d->rect.y, d->rect.x + d->rect.width, d->rect.y + d->rect.height};
}

void SkinObject::SetRect(const SkinRect& rect) {
    if (index_ < 0) {
        return;
    }
    skinfile::Rect& r = skin_->impl().states[static_cast<std::size_t>(index_)].rect;
    // Reversed edges are clamped: left 10, right 5 stores width 0, not -5.
    r = {rect.left, rect.top, std::max(0, rect.right - rect.left),
         std::max(0, rect.bottom - rect.top)};
}

void SkinObject::Redraw() {
    if (index_ >= 0) {
        skin_->impl().redraw(index_);
    }
}

void SkinObject::SetValue(int value) {
    if (index_ >= 0) {
        skin_->impl().states[static_cast<std::size_t>(index_)].value = value;
    }
}

int SkinObject::value() const {
    return index_ < 0 ? 0 : skin_->impl().states[static_cast<std::size_t>(index_)].value;
}

void SkinObject::SetEnabled(bool enabled) {
    if (index_ < 0) {
        return;
    }
    // Only objects that have a button widget can be disabled; for the rest the call does nothing.
    if (SkinButton* button = skin_->impl().states[static_cast<std::size_t>(index_)].button) {
        button->setEnabled(enabled);
    }
}

QString SkinObject::toolTip() const {
    const skinfile::SkinObjectDesc* d = skin_->impl().objectDesc(index_);
    return d ? QString::fromStdString(d->tooltip) : QString();
}

QString SkinObject::accessibleName() const {
    const skinfile::SkinObjectDesc* d = skin_->impl().objectDesc(index_);
    return d ? QString::fromStdString(d->effectiveAccessibleName()) : QString();
}

// Linear search; with duplicate names the first in objects_ wins, and no match gives null.
SkinObject* SkinForm::FindObject(const QString& name) const {
    for (const auto& object : objects_) {
        if (object->GetName() == name) {
            return object.get();
        }
    }
    return nullptr;
}

}  // namespace varnel::gui
