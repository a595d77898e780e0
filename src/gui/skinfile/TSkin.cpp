/*
 * Draws a window from a loaded skin: the widget lies lowest in the window it skins, paints the
 * form's background and objects, shapes the window to the form's outline, and turns mouse input
 * into clicks, moves, resizes and maximizing. LoadSkin reads and checks a skin file, then swaps
 * the description and decoded pictures. ApplySkin and ApplySkinForm attach the widget through
 * Impl::attach, and ApplySkinForm then builds the form's objects. An event filter on the attached
 * window passes its resizes to Impl::layout, which places the objects again. SkinObjects keep
 * their identity across rebuilds, and dropped ones are retired with index -1 instead of being
 * destroyed.
 */
#include "skinfile/TSkin.h"

#include <QApplication>
#include <QBitmap>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include "skinfile/SkinLook.h"
#include "skinfile/SkinPictures.h"
#include "skinfile/TSkinImpl.h"
#include "skinfile/model/SkinArchive.h"

namespace varnel::gui {

using skinfile::ButtonState;
using skinfile::ObjectKind;

namespace {

// Far more pieces than the outline of a real skin has, far fewer than a
// display server takes in one request.
constexpr int kMaxOutlineRects = 8192;

// Only these kinds get a SkinButton widget of their own in buildObjects; the skin paints every
// other kind itself.
bool isButtonKind(ObjectKind kind) {
    return kind == ObjectKind::Button || kind == ObjectKind::Minimize || kind == ObjectKind::Close;
}

}  // namespace

// Disabled wins over pressed, and pressed over hover, so a button held down under the mouse shows
// Pressed.
ButtonState TSkin::Impl::buttonState(const SkinButton& button) const {
    if (!button.isEnabled()) {
        return ButtonState::Disabled;
    }
    if (button.isDown()) {
        return ButtonState::Pressed;
    }
    return button.hovered() ? ButtonState::Hover : ButtonState::Normal;
}

// Makes target the skinned window on form index, which must be valid in desc->forms.
// setWindowFlags hides a shown window, so it is shown again. The widget becomes a child of target
// that covers it and lies beneath its other children, and the event filter moves from the previous
// window to this one.
void TSkin::Impl::attach(QWidget* target, int index) {
    const skinfile::SkinFormDesc& f = desc->forms[static_cast<std::size_t>(index)];
    if (target->isWindow() && !(target->windowFlags() & Qt::FramelessWindowHint)) {
        const bool visible = target->isVisible();
        target->setWindowFlags(target->windowFlags() | Qt::FramelessWindowHint);
        if (visible) {
            target->show();
        }
    }
    if (self->parentWidget() != target) {
        self->setParent(target);
    }
    // The same form applied again keeps the size the user gave the window.
    const bool again = window == target && formIndex == index && laidOut.isValid();
    if (window != target) {
        if (window) {
            window->removeEventFilter(self);
        }
        target->installEventFilter(self);
    }
    window = target;
    formIndex = index;
    if (f.resizable()) {
        // The skin's own size where the screen has room for it, else as
        // large as fits; the list and whatever else stretches gives way.
        const QSize smallest = minimumSize();
        // The maximum is reset because an earlier fixed form set it to the form's size.
        target->setMinimumSize(smallest);
        target->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // A first attach starts at minimumSize; a repeat keeps the user's size but grows it to the
        // new minimum where it is smaller.
        target->resize(again ? target->size().expandedTo(smallest) : smallest);
    } else {
        // setFixedSize replaces both the minimum and the maximum an earlier resizable form left
        // behind.
        target->setFixedSize(f.width, f.height);
    }
    self->setGeometry(QRect(QPoint(0, 0), target->size()));
    self->lower();
    self->show();
    // Comes last because the outline is built for the target's size as just set.
    applyOutline();
}

QSize TSkin::Impl::minimumSize() const {
    const skinfile::SkinFormDesc* f = formDesc();
    if (!f) {
        return {};
    }
    const skinfile::Size smallest = skinfile::smallestSize(*f);
    QSize room(f->width, f->height);
    if (const QScreen* screen = window ? window->screen() : nullptr) {
        // Room for the window inside whatever frame the platform adds.
        const QSize frame = window->frameGeometry().size() - window->geometry().size();
        room = room.boundedTo(screen->availableGeometry().size() - frame);
    }
    // E.g. an 800 x 600 form on a screen with 1024 x 500 free and no frame: room becomes 800 x
    // 500, then rises to the form's smallest size where that is larger, so a smallest of 300 x 520
    // gives 800 x 520.
    return room.expandedTo(QSize(smallest.width, smallest.height));
}

// Shapes the window to the form's outline at its current size. A rectangle clears any mask, a
// rounded outline masks by a rounded rectangle of the form's radius, and a mask picture is
// stretched like the background so that its opaque pixels become the window's region.
void TSkin::Impl::applyOutline() {
    const skinfile::SkinFormDesc* f = formDesc();
    if (!f || !window) {
        return;
    }
    QWidget* target = window;
    const QSize size = target->size();
    switch (f->outline) {
        case skinfile::OutlineKind::Rectangle:
            target->clearMask();
            break;
        case skinfile::OutlineKind::Rounded: {
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), f->radius, f->radius);
            // The fill polygon approximates the curved corners with straight segments, and the
            // region is that polygon.
            target->setMask(QRegion(path.toFillPolygon().toPolygon()));
            break;
        }
        case skinfile::OutlineKind::Mask: {
            // The mask stretches as the background does. Cut to the window
            // before the pieces are counted: a huge mask would otherwise make
            // millions of them first.
            const QPixmap mask = pictures->picture(f->mask.name, 1.0);
            QImage visible(size, QImage::Format_ARGB32);
            visible.fill(Qt::transparent);
            {
                QPainter painter(&visible);
                // Source mode copies the mask's alpha as it is, rather than blending it over the
                // transparent fill.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                for (const skinfile::BackgroundPiece& piece :
                     skinfile::backgroundPieces(*f, size.width(), size.height())) {
                    painter.drawPixmap(toQRect(piece.to), mask, toQRect(piece.from));
                }
            }
            QRegion outline(QBitmap::fromImage(
                visible.createAlphaMask(Qt::ThresholdAlphaDither | Qt::MonoOnly)));
            outline &= QRect(QPoint(0, 0), size);
            // The display server takes an outline in one request; one of
            // countless pieces breaks the connection and ends the program.
            if (outline.rectCount() > kMaxOutlineRects) {
                // Told once a loaded skin, however often the form is applied.
                if (!outlineWarned) {
                    outlineWarned = true;
                    qWarning(
                        "%s: the outline \"%s\" of form \"%s\" has %d pieces, more than %d; "
                        "the window keeps its rectangle",
                        qUtf8Printable(fileName), f->mask.name.c_str(), f->name.c_str(),
                        static_cast<int>(outline.rectCount()), kMaxOutlineRects);
                }
                // clearMask also drops an outline set before, so the window never keeps a shape
                // from an earlier size.
                target->clearMask();
            } else {
                target->setMask(outline);
            }
            break;
        }
    }
}

// Follows the window's size. The widget always keeps covering the window, but only a size
// different from the one last laid out recomputes the outline, places every object afresh and
// emits formResized. That drops any rectangle SetRect gave an object. Repeated resize events of
// one size cost nothing.
void TSkin::Impl::layout() {
    const skinfile::SkinFormDesc* f = formDesc();
    if (!f || !window) {
        return;
    }
    const QSize size = window->size();
    self->setGeometry(QRect(QPoint(0, 0), size));
    if (size != laidOut) {
        laidOut = size;
        applyOutline();
        if (form) {
            for (std::size_t i = 0; i < states.size() && i < f->objects.size(); ++i) {
                ObjectState& s = states[i];
                s.placed = skinfile::placeObject(*f, f->objects[i], size.width(), size.height());
                s.rect = s.placed;
                if (s.button) {
                    s.button->setGeometry(toQRect(s.rect));
                }
            }
        }
        self->update();
        emit self->formResized();
    }
}

// Rebuilds the objects of the current form, and formDesc() must not be null because it is
// dereferenced. Old buttons are deleted. Old SkinObjects are matched by name against the new
// form's objects; unmatched ones go to retired with index -1, so pointers handed out earlier stay
// valid but inert.
void TSkin::Impl::buildObjects() {
    const skinfile::SkinFormDesc& f = *formDesc();
    for (ObjectState& s : states) {
        delete s.button;
    }
    states.clear();
    // A press in progress refers to the old indices, so it is dropped.
    pressed = -1;

    // Objects handed out before keep their identity when the new form has
    // an object of the same name.
    std::vector<std::unique_ptr<SkinObject>> old;
    if (form) {
        // The old objects are moved out so that each can be taken at most once; a taken one is
        // left null and skipped from then on.
        old = std::move(form->objects_);
    } else {
        form = std::make_unique<SkinForm>();
    }
    form->objects_.clear();
    for (std::size_t i = 0; i < f.objects.size(); ++i) {
        const skinfile::SkinObjectDesc& d = f.objects[i];
        const QString name = QString::fromStdString(d.name);
        std::unique_ptr<SkinObject> object;
        for (auto& candidate : old) {
            if (candidate && candidate->name_ == name) {
                // If two objects of the new form share a name, only the first takes the old object
                // and the second gets a new one.
                object = std::move(candidate);
                break;
            }
        }
        if (!object) {
            object.reset(new SkinObject(self, 0));
            object->name_ = name;
        }
        object->index_ = static_cast<int>(i);
        form->objects_.push_back(std::move(object));

        ObjectState state;
        state.placed =
            window ? skinfile::placeObject(f, d, window->width(), window->height()) : d.rect;
        state.rect = state.placed;
        if (isButtonKind(d.kind)) {
            auto* button = new SkinButton(self, static_cast<int>(i));
            button->setObjectName(name);
            button->setGeometry(toQRect(state.rect));
            button->setToolTip(QString::fromStdString(d.tooltip));
            button->setAccessibleName(QString::fromStdString(d.effectiveAccessibleName()));
            const int index = static_cast<int>(i);
            // The lambda captures the index, not the state, because states may reallocate; the
            // connection dies with the button, which each rebuild deletes.
            QObject::connect(button, &QAbstractButton::clicked, self,
                             [this, index] { clicked(index); });
            button->show();
            state.button = button;
        }
        states.push_back(state);
    }
    for (auto& candidate : old) {
        if (candidate) {
            candidate->index_ = -1;
            retired.push_back(std::move(candidate));
        }
    }
    // Recording the current size means a resize event of that same size does not place everything
    // a second time.
    laidOut = window ? window->size() : QSize();
    self->update();
}

// Drops the form. Buttons are deleted and every object is retired with index -1, so pointers held
// elsewhere turn inert instead of dangling. form is null afterwards, so painting and the mouse
// handlers skip their object paths.
void TSkin::Impl::detach() {
    for (ObjectState& s : states) {
        delete s.button;
    }
    states.clear();
    if (form) {
        for (auto& object : form->objects_) {
            object->index_ = -1;
            retired.push_back(std::move(object));
        }
        form.reset();
    }
    formIndex = -1;
    pressed = -1;
}

// A button repaints itself at its current rectangle. Any other object invalidates both where it
// was painted last and where it is now, so a moved object leaves no trace.
void TSkin::Impl::redraw(int index) {
    ObjectState& s = states[static_cast<std::size_t>(index)];
    const QRect now = toQRect(s.rect);
    if (s.button) {
        s.button->setGeometry(now);
        s.button->update();
        return;
    }
    self->update(s.painted.united(now));
}

// Minimize and Close act on the skinned window, or on the widget's top-level window when none is
// attached, and emit nothing; every other kind is reported through OnClick with its SkinObject.
void TSkin::Impl::clicked(int index) {
    const skinfile::SkinObjectDesc* d = objectDesc(index);
    if (!d) {
        return;
    }
    QWidget* target = window ? window.data() : self->window();
    if (d->kind == ObjectKind::Minimize) {
        target->showMinimized();
        return;
    }
    if (d->kind == ObjectKind::Close) {
        target->close();
        return;
    }
    emit self->OnClick(form->objects_[static_cast<std::size_t>(index)].get());
}

// Paints one object and records its rectangle in painted for redraw; buttons and slots draw
// nothing here.
void TSkin::Impl::paintObject(QPainter& painter, int index, qreal dpr) {
    const skinfile::SkinObjectDesc& d = *objectDesc(index);
    ObjectState& s = states[static_cast<std::size_t>(index)];
    const QRect r = toQRect(s.rect);
    s.painted = r;
    switch (d.kind) {
        case ObjectKind::Progress: {
            const QPixmap picture = pictures->picture(d.image.name, dpr);
            if (d.fill == skinfile::ProgressFill::Stretch) {
                painter.drawPixmap(r, picture);
            } else {
                // The bar shows as much of its full picture as its rectangle
                // covers, so a growing bar reveals rather than squeezes it.
                // A bar the window stretched grows its picture by as much.
                const QSize grown =
                    pictures->size(d.image.name) +
                    QSize(s.placed.width - d.rect.width, s.placed.height - d.rect.height);
                painter.save();
                painter.setClipRect(r);
                // Drawn from the placed origin rather than r, so the picture stays put as the
                // rectangle shrinks and only the clip moves.
                painter.drawPixmap(QRect(QPoint(s.placed.x, s.placed.y), grown), picture);
                painter.restore();
            }
            break;
        }
        case ObjectKind::Label:
        case ObjectKind::Title:
        case ObjectKind::Value: {
            if (!d.image.empty()) {
                painter.drawPixmap(r, pictures->picture(d.image.name, dpr));
            }
            QString text = QString::fromStdString(d.text);
            if (d.kind == ObjectKind::Value) {
                // Every {value} in the text becomes the current value, e.g. "{value}%" with value
                // 42 draws 42%.
                text.replace(QStringLiteral("{value}"), QString::number(s.value));
            }
            if (!text.isEmpty()) {
                painter.setFont(skinFont(d.style, QString::fromStdString(desc->font)));
                painter.setPen(skinColour(d.style.colour));
                QRect area = r;
                // The indent moves only the aligned side inward; other alignments ignore it.
                if (d.style.align == skinfile::Align::Right) {
                    area.setRight(area.right() - d.style.indent);
                } else if (d.style.align == skinfile::Align::Left) {
                    area.setLeft(area.left() + d.style.indent);
                }
                painter.drawText(area, skinAlignment(d.style.align) | Qt::TextSingleLine, text);
            }
            break;
        }
        case ObjectKind::Button:
        case ObjectKind::Minimize:
        case ObjectKind::Close:
        case ObjectKind::Slot:
            break;
    }
}

// TSkin ---------------------------------------------------------------------

TSkin::TSkin(QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>()) {
    impl_->self = this;
    // Mouse tracking delivers moves with no button held, which the sizing cursors need.
    setMouseTracking(true);
    // Lets Qt skip erasing before paintEvent, which draws its own background or palette fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TSkin::~TSkin() {
    // The buttons are children and die with the widget; the states only point at them.
    impl_->states.clear();
}

// Builds the whole new skin in locals (package, pictures and checks) before impl_ is touched, so
// any SkinError leaves the previous skin in force. Every background and mask must be exactly its
// form's size, and the form the widget shows now must exist in the new skin: a window on form
// "main" fails if the new skin has no "main".
void TSkin::LoadSkin(const QString& fileName) {
    try {
        skinfile::SkinPackage package = skinfile::readSkinPackageFile(fileName.toStdString());
        auto pictures = std::make_shared<SkinPictures>(SkinPictures::decode(package, fileName));
        for (const skinfile::SkinFormDesc& f : package.desc.forms) {
            const auto check = [&](const skinfile::ImageRef& ref, const char* what) {
                const QSize size = pictures->size(ref.name);
                // An empty reference passes. A named picture the package lacks has an invalid
                // size, so it fails the comparison too.
                if (!ref.empty() && size != QSize(f.width, f.height)) {
                    throw SkinError(QStringLiteral("%1: line %2: %3 \"%4\" is %5 x %6 pixels, the "
                                                   "form is %7 x %8")
                                        .arg(fileName)
                                        .arg(ref.line)
                                        .arg(QLatin1String(what), QString::fromStdString(ref.name))
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(f.width)
                                        .arg(f.height)
                                        .toStdString());
                }
            };
            check(f.background, "background");
            check(f.mask, "mask");
        }
        std::string keepForm;
        if (const skinfile::SkinFormDesc* current = impl_->formDesc()) {
            keepForm = current->name;
            if (!package.desc.find(keepForm)) {
                throw SkinError(QStringLiteral("%1: the skin has no form \"%2\"")
                                    .arg(fileName, QString::fromStdString(keepForm))
                                    .toStdString());
            }
        }

        auto desc = std::make_shared<const skinfile::SkinDesc>(std::move(package.desc));
        impl_->desc = desc;
        impl_->pictures = std::move(pictures);
        impl_->fileName = fileName;
        // A newly loaded skin may warn once more about an outline cut into too many pieces.
        impl_->outlineWarned = false;

        SkinLabelLook look;
        look.font = skinFont(desc->label, QString::fromStdString(desc->font));
        look.colour = skinColour(desc->label.colour);
        look.fromSkin = true;
        setCurrentLabelLook(look);

        if (!keepForm.empty() && impl_->window) {
            // The pointer difference gives the form's index in the new description; the check
            // above ensures find does not return null here.
            const int index = static_cast<int>(desc->find(keepForm) - desc->forms.data());
            const bool hadObjects = impl_->form != nullptr;
            impl_->attach(impl_->window, index);
            // Objects are rebuilt only if a form had been taken, so a window given ApplySkin alone
            // still has none.
            if (hadObjects) {
                impl_->buildObjects();
            }
        } else {
            // Indices into the old description mean nothing in the new one.
            impl_->detach();
        }
        update();
    } catch (const skinfile::SkinFormatError& e) {
        throw SkinError(e.what());
    }
}

// A new window starts on the first form. The same window keeps its form index, and attach then
// keeps its size. ApplySkin never builds objects; only ApplySkinForm does.
void TSkin::ApplySkin(QWidget* window) {
    if (!impl_->desc) {
        throw SkinError("no skin is loaded");
    }
    if (!window) {
        return;
    }
    if (impl_->window != window) {
        impl_->attach(window, 0);
    } else {
        impl_->attach(window, impl_->formIndex);
    }
}

void TSkin::ApplySkinForm(QWidget* window, const QString& formName) {
    if (!impl_->desc) {
        throw SkinError("no skin is loaded");
    }
    // The name is checked before the window, so an unknown form raises even when window is null.
    const skinfile::SkinFormDesc* f = impl_->desc->find(formName.toStdString());
    if (!f) {
        throw SkinError(QStringLiteral("%1: the skin has no form \"%2\"")
                            .arg(impl_->fileName, formName)
                            .toStdString());
    }
    if (!window) {
        return;
    }
    if (impl_->window != window) {
        // Another window's form would otherwise keep its objects.
        impl_->form.reset();
    }
    impl_->attach(window, static_cast<int>(f - impl_->desc->forms.data()));
    // Built after attach, so the objects are placed for the window's new size.
    impl_->buildObjects();
}

SkinForm* TSkin::GetFormObject(QWidget* window) {
    // Only the window now attached gets the form; any other window gets nullptr, even one that had
    // a form before.
    return window && window == impl_->window ? impl_->form.get() : nullptr;
}

QString TSkin::fileName() const {
    return impl_->fileName;
}

QSize TSkin::formSize(const QString& formName) const {
    const skinfile::SkinFormDesc* f =
        impl_->desc ? impl_->desc->find(formName.toStdString()) : nullptr;
    return f ? QSize(f->width, f->height) : QSize();
}

const skinfile::SkinDesc* TSkin::description() const {
    return impl_->desc.get();
}

void TSkin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const skinfile::SkinFormDesc* f = impl_->formDesc();
    if (!f) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    const qreal dpr = pixelRatio(painter);
    if (!f->background.empty()) {
        const QPixmap background = impl_->pictures->picture(f->background.name, dpr);
        // Picture pixels a form pixel: 2 for a double-resolution picture.
        const qreal scale = qreal(background.width()) / f->width;
        for (const skinfile::BackgroundPiece& piece :
             skinfile::backgroundPieces(*f, width(), height())) {
            // E.g. a double picture 800 pixels wide for a 400-wide form gives scale 2, so a piece
            // starting at x 10 reads from x 20 of the picture.
            const QRectF from(piece.from.x * scale, piece.from.y * scale, piece.from.width * scale,
                              piece.from.height * scale);
            painter.drawPixmap(QRectF(toQRect(piece.to)), background, from);
        }
    } else {
        painter.fillRect(rect(), palette().window());
    }
    if (!impl_->form) {
        return;
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Objects paint in form order, so a later object covers an earlier one where they overlap.
    for (int i = 0; i < static_cast<int>(impl_->states.size()); ++i) {
        impl_->paintObject(painter, i, dpr);
    }
}

namespace {

// Maps the skin's edge bits to Qt's edges for startSystemResize.
Qt::Edges qtEdges(unsigned edges) {
    Qt::Edges out;
    out.setFlag(Qt::LeftEdge, edges & skinfile::EdgeLeft);
    out.setFlag(Qt::TopEdge, edges & skinfile::EdgeTop);
    out.setFlag(Qt::RightEdge, edges & skinfile::EdgeRight);
    out.setFlag(Qt::BottomEdge, edges & skinfile::EdgeBottom);
    return out;
}

// A corner gets a diagonal cursor: top-left and bottom-right share the falling one, and the other
// two corners get the rising one. A single edge gets a straight cursor.
Qt::CursorShape edgeCursor(unsigned edges) {
    const bool horizontal = edges & (skinfile::EdgeLeft | skinfile::EdgeRight);
    const bool vertical = edges & (skinfile::EdgeTop | skinfile::EdgeBottom);
    if (horizontal && vertical) {
        const bool falling = edges == (skinfile::EdgeLeft | skinfile::EdgeTop) ||
                             edges == (skinfile::EdgeRight | skinfile::EdgeBottom);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

// The window's geometry after its edges were dragged by `moved`.
QRect draggedGeometry(QRect g, unsigned edges, QPoint moved, QSize smallest) {
    if (edges & skinfile::EdgeLeft) {
        // Each dragged edge stops where the window would fall below smallest. QRect's right and
        // bottom are inclusive, hence the +1 and -1: with left 100, right 499 and a smallest width
        // of 300, the left edge stops at 200.
        g.setLeft(std::min(g.left() + moved.x(), g.right() + 1 - smallest.width()));
    }
    if (edges & skinfile::EdgeRight) {
        g.setRight(std::max(g.right() + moved.x(), g.left() + smallest.width() - 1));
    }
    if (edges & skinfile::EdgeTop) {
        g.setTop(std::min(g.top() + moved.y(), g.bottom() + 1 - smallest.height()));
    }
    if (edges & skinfile::EdgeBottom) {
        g.setBottom(std::max(g.bottom() + moved.y(), g.top() + smallest.height() - 1));
    }
    return g;
}

}  // namespace

// A left press starts a resize at an edge, arms a title drag, or remembers a clickable object for
// the release; state from any earlier press is cleared first. Edges are tested before objects, so
// on a resizable form an object on the border cannot be pressed there.
void TSkin::mousePressEvent(QMouseEvent* event) {
    const skinfile::SkinFormDesc* f = impl_->formDesc();
    if (!f || !impl_->form || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    impl_->pressed = -1;
    impl_->manualMove = false;
    impl_->moveArmed = false;
    impl_->resizeEdges = 0;
    QWidget* target = window();
    if (f->resizable() && !target->isMaximized() && !target->isFullScreen()) {
        if (const unsigned edges = skinfile::resizeEdgesAt(p.x(), p.y(), width(), height())) {
            QWindow* handle = target->windowHandle();
            if (handle && handle->startSystemResize(qtEdges(edges))) {
                // The window manager owns the mouse now; the release may
                // never reach us, so nothing is left waiting for it.
                return;
            }
            // With no system resize, mouseMoveEvent resizes the window itself from this press
            // position and starting geometry.
            impl_->resizeEdges = edges;
            impl_->resizeOrigin = event->globalPosition().toPoint();
            impl_->resizeStart = target->geometry();
            return;
        }
    }
    const int index = skinfile::objectAt(*f, impl_->rects(), p.x(), p.y());
    if (index < 0) {
        return;
    }
    if (f->objects[static_cast<std::size_t>(index)].kind == ObjectKind::Title) {
        if (!target->isMaximized()) {
            // The move is only armed and starts once the mouse travels the drag distance, so a
            // plain click or a double click on the title does not grab the window.
            impl_->moveArmed = true;
            impl_->pressGlobal = event->globalPosition().toPoint();
        }
        return;
    }
    if (f->objects[static_cast<std::size_t>(index)].clickable()) {
        impl_->pressed = index;
    }
}

// Handles, in this order, a resize of its own, a move of its own, an armed title drag, and
// otherwise the sizing cursor. A move with the left button no longer held ends the gesture, which
// covers a release that went elsewhere.
void TSkin::mouseMoveEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    const bool held = event->buttons() & Qt::LeftButton;
    QWidget* target = window();
    if (impl_->resizeEdges != 0) {
        if (!held) {
            impl_->resizeEdges = 0;
            return;
        }
        target->setGeometry(draggedGeometry(impl_->resizeStart, impl_->resizeEdges,
                                            global - impl_->resizeOrigin, target->minimumSize()));
        return;
    }
    if (impl_->manualMove) {
        if (!held) {
            impl_->manualMove = false;
            return;
        }
        target->move(global - impl_->grabOffset);
        return;
    }
    if (impl_->moveArmed) {
        if (!held) {
            impl_->moveArmed = false;
        } else if ((global - impl_->pressGlobal).manhattanLength() >=
                   QApplication::startDragDistance()) {
            impl_->moveArmed = false;
            QWindow* handle = target->windowHandle();
            if (handle && handle->startSystemMove()) {
                // As for resizing: the release may go to the window manager.
                return;
            }
            impl_->manualMove = true;
            // The offset keeps the point grabbed at the press under the mouse as the window moves.
            impl_->grabOffset = impl_->pressGlobal - target->pos();
            target->move(global - impl_->grabOffset);
        }
        return;
    }
    // The sizing cursors show where a press takes hold of the window.
    const skinfile::SkinFormDesc* f = impl_->formDesc();
    const QPoint p = event->position().toPoint();
    const unsigned edges = f && f->resizable() && !held && !target->isMaximized()
                               ? skinfile::resizeEdgesAt(p.x(), p.y(), width(), height())
                               : 0;
    if (edges != 0) {
        setCursor(edgeCursor(edges));
        // cursorSet ensures unsetCursor runs only to undo a cursor set here, not on every move.
        impl_->cursorSet = true;
    } else if (impl_->cursorSet) {
        unsetCursor();
        impl_->cursorSet = false;
    }
}

// Ends every gesture, then counts a click only when the release lands on the object that was
// pressed, so sliding off a button cancels it.
void TSkin::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = impl_->pressed;
    impl_->pressed = -1;
    impl_->manualMove = false;
    impl_->moveArmed = false;
    impl_->resizeEdges = 0;
    const skinfile::SkinFormDesc* f = impl_->formDesc();
    if (pressed < 0 || !f || !impl_->form || event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint p = event->position().toPoint();
    if (skinfile::objectAt(*f, impl_->rects(), p.x(), p.y()) == pressed) {
        impl_->clicked(pressed);
    }
}

void TSkin::mouseDoubleClickEvent(QMouseEvent* event) {
    // Cleared so that the second click of a double click never starts a title drag.
    impl_->moveArmed = false;
    const skinfile::SkinFormDesc* f = impl_->formDesc();
    if (!f || !impl_->form || event->button() != Qt::LeftButton || !f->resizable()) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    const int index = skinfile::objectAt(*f, impl_->rects(), p.x(), p.y());
    // On a resizable form a double click on the title toggles between maximized and normal.
    if (index >= 0 && f->objects[static_cast<std::size_t>(index)].kind == ObjectKind::Title) {
        QWidget* target = window();
        if (target->isMaximized()) {
            target->showNormal();
        } else {
            target->showMaximized();
        }
        return;
    }
    // A quick second click on a button is a second click.
    mousePressEvent(event);
}

// Only resizes of the attached window are passed on to layout; the event goes on to the base
// filter either way.
bool TSkin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == impl_->window && event->type() == QEvent::Resize) {
        impl_->layout();
    }
    return QWidget::eventFilter(watched, event);
}

void TSkin::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
}

// A tooltip comes from the skin object under the mouse and stays while the mouse is inside that
// object's rectangle; elsewhere any tooltip is hidden. Both ways report the event as handled.
bool TSkin::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const skinfile::SkinFormDesc* f = impl_->formDesc();
        const int index = f && impl_->form ? skinfile::objectAt(*f, impl_->rects(), help->pos().x(),
                                                                help->pos().y())
                                           : -1;
        const skinfile::SkinObjectDesc* d = impl_->objectDesc(index);
        if (d && !d->tooltip.empty()) {
            QToolTip::showText(help->globalPos(), QString::fromStdString(d->tooltip), this,
                               toQRect(impl_->states[static_cast<std::size_t>(index)].rect));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace varnel::gui
