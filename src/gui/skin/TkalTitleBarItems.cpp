/*
 * Each setter of a title-bar button or section stores its value and then calls the bar's
 * itemChanged, so the bar can react to every change. A button takes its three pictures from three
 * consecutive frames of the 18-frame TitleBarButtonImage strip. The first frame depends on the
 * button's type and, for kalMax, on the restore flag, and the frames are read through a SkinLook
 * built from the bar's theme, the button's style and the bar's art scale. Through these setters at
 * most one button can be the control box and at most one section can be the client section. A
 * section with autoSize takes its width from its picture's logical size.
 */
#include "skin/SkinLook.h"
#include "skin/SkinMessages.h"
#include "skin/TkalTitleBar.h"

namespace varnel::skin {

namespace {

// First frame of the button's three pictures in the 18-frame strip.
int firstFrame(TkalTitleBarBtnType type, bool restore) {
    // Each type owns three frames starting here: for example, close uses 16, 17 and 18. A kalMax
    // button moves from 7–9 to 10–12 while restore is set. The value 0 means that no frames belong
    // to the type.
    switch (type) {
        case TkalTitleBarBtnType::kalMax:
            return restore ? 10 : 7;
        case TkalTitleBarBtnType::kalMin:
            return 13;
        case TkalTitleBarBtnType::kalClose:
            return 16;
        case TkalTitleBarBtnType::kalHelp:
            return 4;
        case TkalTitleBarBtnType::kalControlBox:
            return 1;
        case TkalTitleBarBtnType::kalCustom:
            break;
    }
    return 0;
}

constexpr int kStripFrames = 18;

}  // namespace

TkalTitleBarButton::TkalTitleBarButton(TkalTitleBar* bar) : QObject(bar), bar_(bar) {}

void TkalTitleBarButton::setButtonType(TkalTitleBarBtnType type) {
    // Setting the same type again reloads nothing and sends no change.
    if (type == type_) {
        return;
    }
    if (type == TkalTitleBarBtnType::kalControlBox) {
        // The scan skips this button, so re-setting its own control-box type is never refused.
        for (const TkalTitleBarButton* other : bar_->buttons()) {
            if (other != this && other->type_ == TkalTitleBarBtnType::kalControlBox) {
                showSkinMessage(bar_, QStringLiteral("Sorry, only one button's ButtonType "
                                                     "property can be \"kalControlBox\""));
                return;
            }
        }
    }
    // type_ must be stored before loadPictures, because loadPictures reads it to pick the frames.
    type_ = type;
    loadPictures();
    changed();
}

void TkalTitleBarButton::setUIStyle(TkalUIStyle style) {
    style_ = style;
    loadPictures();
    changed();
}

void TkalTitleBarButton::loadPictures() {
    const SkinLook look(bar_->fileTheme(), style_, bar_->artScale());
    // The transparent flag is read before the custom check, so a style change on a custom button
    // still resets it from the theme.
    transparent_ = look.boolean(element::TitleBarButtonTransparentBool);
    const int first = firstFrame(type_, restore_);
    // Custom buttons stop here, so pictures given through setPictures and a top given through
    // setTop survive a style change.
    if (first == 0) {
        return;  // custom buttons keep their own pictures and place
    }
    normal_ = look.frame(element::TitleBarButtonImage, first, kStripFrames);
    mouseOn_ = look.frame(element::TitleBarButtonImage, first + 1, kStripFrames);
    mouseDown_ = look.frame(element::TitleBarButtonImage, first + 2, kStripFrames);
    // A top set earlier is overwritten whenever the pictures are reloaded by a type, style or
    // restore change.
    top_ = look.integer(element::TitleBarButtonTopInt);
}

void TkalTitleBarButton::setRestoreGlyph(bool restore) {
    if (restore == restore_) {
        return;
    }
    restore_ = restore;
    // Other types only record the flag. It takes effect if the button later becomes kalMax.
    if (type_ == TkalTitleBarBtnType::kalMax) {
        loadPictures();
        changed();
    }
}

void TkalTitleBarButton::setTransparent(bool on) {
    transparent_ = on;
    changed();
}

void TkalTitleBarButton::setTop(int top) {
    top_ = top;
    changed();
}

void TkalTitleBarButton::setVisible(bool on) {
    visible_ = on;
    changed();
}

void TkalTitleBarButton::setControlBoxMenu(QMenu* menu) {
    menu_ = menu;
    changed();
}

void TkalTitleBarButton::setPictures(const QImage& normal, const QImage& mouseOn,
                                     const QImage& mouseDown) {
    normal_ = normal;
    mouseOn_ = mouseOn;
    mouseDown_ = mouseDown;
    changed();
}

void TkalTitleBarButton::changed() {
    bar_->itemChanged();
}

TkalTitleBarSection::TkalTitleBarSection(TkalTitleBar* bar) : QObject(bar), bar_(bar) {}

void TkalTitleBarSection::setAutoSize(bool on) {
    autoSize_ = on;
    // With no picture the current width is kept.
    if (on && !picture_.isNull()) {
        width_ = logicalSize(picture_).width();
    }
    changed();
}

void TkalTitleBarSection::setWidth(int width) {
    width_ = width;
    changed();
}

void TkalTitleBarSection::setAlign(TkalTitleBarAlign align) {
    if (align == align_) {
        return;
    }
    if (align == TkalTitleBarAlign::kalClient) {
        for (const TkalTitleBarSection* other : bar_->sections()) {
            if (other != this && other->align_ == TkalTitleBarAlign::kalClient) {
                showSkinMessage(bar_, QStringLiteral("Sorry, only one section's Align property "
                                                     "can be \"kalClient\""));
                return;
            }
        }
    }
    align_ = align;
    changed();
}

void TkalTitleBarSection::setPicture(const QImage& picture) {
    picture_ = picture;
    // A new picture resizes the section only while autoSize is on.
    if (autoSize_ && !picture_.isNull()) {
        width_ = logicalSize(picture_).width();
    }
    changed();
}

void TkalTitleBarSection::setStretch(bool on) {
    stretch_ = on;
    changed();
}

void TkalTitleBarSection::changed() {
    bar_->itemChanged();
}

}  // namespace varnel::skin
