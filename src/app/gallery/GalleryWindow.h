#pragma once

#include "skin/ThemeElements.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace varnel::skin {
class TkalComboBox;
class TkalFileTheme;
class TkalForm;
class TkalMainMenu;
class WindowStyle;
}  // namespace varnel::skin

class QAction;
class QPushButton;

namespace varnel::gallery {

// One skinned window with every widget of the library: title bar, menu bar,
// combo boxes, an edit box, and a switcher between the styles.
class GalleryWindow : public QWidget {
    Q_OBJECT
public:
    // `theme` may be null; it is used for the "From theme file" style.
    GalleryWindow(skin::TkalUIStyle style, skin::TkalFileTheme* theme);
    ~GalleryWindow() override;

    skin::TkalForm* frame() const { return frame_; }
    skin::TkalMainMenu* mainMenu() const { return menu_.get(); }
    void setStyle(skin::TkalUIStyle style);
    // The Style menu's item of a style; the current one is ticked.
    QAction* styleAction(skin::TkalUIStyle style) const { return styleActions_.value(style); }
    QPushButton* openButton() const { return openButton_; }

private:
    void openThemeFile();

    skin::TkalForm* frame_ = nullptr;
    std::unique_ptr<skin::TkalMainMenu> menu_;
    skin::TkalComboBox* switcher_ = nullptr;
    QMap<skin::TkalUIStyle, QAction*> styleActions_;
    QPushButton* openButton_ = nullptr;
    // The button drawn in the colours of the current style.
    std::unique_ptr<skin::WindowStyle> buttonStyle_;
    QPointer<skin::TkalFileTheme> theme_;
};

}  // namespace varnel::gallery
