#pragma once

// The inside of the skin control, shared by its source files.

#include <QAbstractButton>
#include <QPainter>
#include <QPointer>
#include <memory>
#include <vector>

#include "skinfile/SkinPictures.h"
#include "skinfile/TSkin.h"
#include "skinfile/model/SkinModel.h"

namespace varnel::gui {

inline QRect toQRect(const skinfile::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// The pixel ratio of what is painted on: also right when a widget is
// rendered into a picture of another ratio.
qreal pixelRatio(QPainter& painter);

// A button of the skin: a real child button, so that it takes focus-free
// clicks and screen readers find it by its accessible name, drawn entirely
// from the skin's pictures.
class SkinButton : public QAbstractButton {
public:
    SkinButton(TSkin* skin, int index) : QAbstractButton(skin), skin_(skin), index_(index) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
    }
    void setIndex(int index) { index_ = index; }
    bool hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override {
        hovered_ = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        hovered_ = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    TSkin* skin_;
    int index_;
    bool hovered_ = false;
};

struct ObjectState {
    skinfile::Rect rect;
    // Where the skin puts the object in the window's current size.
    skinfile::Rect placed;
    // The area drawn last, so that a shrinking object clears what it left.
    QRect painted;
    int value = 0;
    SkinButton* button = nullptr;
};

struct TSkin::Impl {
    TSkin* self;
    QString fileName;
    bool outlineWarned = false;  // an outline of this skin was too complex
    std::shared_ptr<const skinfile::SkinDesc> desc;
    std::shared_ptr<const SkinPictures> pictures;

    QPointer<QWidget> window;
    int formIndex = -1;
    std::unique_ptr<SkinForm> form;  // null until ApplySkinForm
    std::vector<ObjectState> states;
    // Objects of a form the skin loaded later lacks: kept alive, inert.
    std::vector<std::unique_ptr<SkinObject>> retired;

    int pressed = -1;
    bool manualMove = false;
    QPoint grabOffset;
    // A press on the title waits for the mouse to travel before it moves the
    // window, so that a double click maximizes instead.
    bool moveArmed = false;
    QPoint pressGlobal;
    // Resizing by hand from the edges, where the window system cannot.
    unsigned resizeEdges = 0;
    QPoint resizeOrigin;
    QRect resizeStart;
    bool cursorSet = false;
    // The size the objects were last placed for.
    QSize laidOut;

    const skinfile::SkinFormDesc* formDesc() const {
        return desc && formIndex >= 0 ? &desc->forms[static_cast<std::size_t>(formIndex)] : nullptr;
    }
    const skinfile::SkinObjectDesc* objectDesc(int index) const {
        const skinfile::SkinFormDesc* f = formDesc();
        if (!f || !form || index < 0 || index >= static_cast<int>(f->objects.size())) {
            return nullptr;
        }
        return &f->objects[static_cast<std::size_t>(index)];
    }
    std::vector<skinfile::Rect> rects() const {
        std::vector<skinfile::Rect> out;
        for (const ObjectState& s : states) {
            out.push_back(s.rect);
        }
        return out;
    }

    void attach(QWidget* target, int index);
    // Sizes, outline and objects follow the window's size.
    void layout();
    void applyOutline();
    bool resizable() const { return formDesc() && formDesc()->resizable(); }
    // The smallest size the window takes on its screen: the skin's own,
    // smaller where the screen has less room, never below the layout's limit.
    QSize minimumSize() const;
    void buildObjects();
    void detach();
    void redraw(int index);
    void clicked(int index);
    void paintObject(QPainter& painter, int index, qreal dpr);
    skinfile::ButtonState buttonState(const SkinButton& button) const;
};

}  // namespace varnel::gui
