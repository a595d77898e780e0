#pragma once

#include "skin/ThemeElements.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace varnel::skin {
class TkalComboBox;
class TkalFileTheme;
class TkalForm;
class TkalMainMenu;
}  // namespace varnel::skin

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

private:
    void openThemeFile();

    skin::TkalForm* frame_ = nullptr;
    std::unique_ptr<skin::TkalMainMenu> menu_;
    skin::TkalComboBox* switcher_ = nullptr;
    QPointer<skin::TkalFileTheme> theme_;
};

}  // namespace varnel::gallery
