#pragma once

#include <QDialog>

namespace varnel::gui {

// The about box: name, version and what the program does. Shown without
// blocking the main window.
class Tfm_about : public QDialog {
    Q_OBJECT
public:
    explicit Tfm_about(QWidget* mainWindow = nullptr);

    // Shows it (again) on the main window's corner and brings it forward.
    void showAbout();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* mainWindow_;
};

}  // namespace varnel::gui
