#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <stdexcept>
#include <vector>

namespace varnel::skinfile {
struct SkinDesc;
}

namespace varnel::gui {

// A skin file that cannot be used: the message names the file and the cause.
class SkinError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A rectangle in pixels of the skinned window: left, top, right, bottom, with
// right and bottom just outside the area (width = right - left).
struct SkinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const SkinRect&) const = default;
};

class TSkin;
struct SkinObjectModel;

// One named object of a skin form: a button, a label, a progress bar or a
// value object. It is its own click source, rectangle and value.
class SkinObject {
public:
    QString GetName() const;
    SkinRect GetRect() const;
    void SetRect(const SkinRect& rect);
    // Where the skin puts the object in the window's current size, whatever
    // SetRect made of it since; and where the skin file draws it.
    SkinRect placedRect() const;
    SkinRect designRect() const;
    // Draws the object again with its current state.
    void Redraw();
    void SetValue(int value);
    int value() const;
    // A disabled button shows its disabled look and takes no clicks.
    void SetEnabled(bool enabled);
    // The object's tooltip and accessible name as the skin gives them.
    QString toolTip() const;
    QString accessibleName() const;

private:
    friend class TSkin;
    friend class SkinForm;
    SkinObject(TSkin* skin, int index);
    TSkin* skin_;
    int index_;
    // Kept so that an object of a form the newly loaded skin lacks still
    // answers, as an inert object.
    QString name_;
};

// The skin form a window has taken; owns its objects.
class SkinForm {
public:
    // The object of that name (compared exactly), or nullptr; never raises.
    SkinObject* FindObject(const QString& name) const;
    const std::vector<std::unique_ptr<SkinObject>>& objects() const { return objects_; }

private:
    friend class TSkin;
    std::vector<std::unique_ptr<SkinObject>> objects_;
};

// Draws a window from a skin file and reports clicks on its named objects.
// The skin paints the whole window face, its title area (dragging it moves the
// window, a double click maximizes it), and handles hover and pressed looks of
// its buttons; child widgets of the window (list, combo, edit) lie above it.
// A form that stretches makes the window resizable from its edges; the
// objects then follow their anchors.
class TSkin : public QWidget {
    Q_OBJECT
public:
    explicit TSkin(QWidget* parent = nullptr);
    ~TSkin() override;

    // Loads a skin file. Raises SkinError naming the file and the cause; the
    // skin loaded before, if any, stays in force then.
    void LoadSkin(const QString& fileName);
    // The skin draws that window: frameless, sized and shaped as the skin says.
    void ApplySkin(QWidget* window);
    // The window takes the skin form of that name. Raises SkinError when the
    // loaded skin has no such form.
    void ApplySkinForm(QWidget* window, const QString& formName);
    // The skin form object of the window, or nullptr before ApplySkinForm.
    SkinForm* GetFormObject(QWidget* window);

    // The skin file loaded last; empty before.
    QString fileName() const;
    // The size of the form of that name in the loaded skin; invalid when none.
    QSize formSize(const QString& formName) const;
    // The description of the skin loaded last; null before.
    const skinfile::SkinDesc* description() const;

signals:
    // The user clicked the object (pressed and released the mouse on it).
    void OnClick(varnel::gui::SkinObject* source);
    // The window changed size and every object is back where the skin puts
    // it for the new size (also one SetRect had moved).
    void formResized();

    // Internals for SkinObject and the view.
public:
    struct Impl;
    Impl& impl() { return *impl_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Impl> impl_;
};

// A text label drawn in the skin's look, for the tag editor's field labels.
class TSkinLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit TSkinLabel(QWidget* parent = nullptr);
    QString caption() const;
    void setCaption(const QString& text);
    QSize sizeHint() const override;
    // A layout never squeezes the caption: like any label, it needs its text.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};

}  // namespace varnel::gui
