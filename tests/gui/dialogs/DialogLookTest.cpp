// The look the dialogs and message boxes take: frames without a maximize
// button, buttons without the desktop's icons, the look's colours.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>

#include "WindowLookSupport.h"
#include "dialogs/Tfm_about.h"
#include "dialogs/Tfm_dir.h"
#include "skin/WindowLook.h"

namespace varnel::gui {
namespace {

// A desktop whose theme puts icons on dialog buttons.
class IconDesktopStyle : public QProxyStyle {
public:
    IconDesktopStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

skin::WindowLook distinctLook() {
    skin::WindowLook look;
    look.window = QColor(0xF3, 0xF5, 0xF9);
    look.accent = QColor(0x25, 0x63, 0xEB);
    look.header = QColor(0xE8, 0xEC, 0xF2);
    return look;
}

QList<QAbstractButton*> buttonsOf(QWidget* window) {
    return window->findChildren<QAbstractButton*>();
}

// Every kind of dialog window the program shows.
struct Made {
    const char* name;
    std::function<std::unique_ptr<QWidget>(QWidget* mainWindow)> make;
};
const Made kWindows[] = {
    {"about box", [](QWidget* m) { return std::make_unique<Tfm_about>(m); }},
    {"folder chooser", [](QWidget* m) { return std::make_unique<Tfm_dir>(m); }},
    {"message box",
     [](QWidget* m) {
         return skin::makeMessageBox(m, QMessageBox::Question, "Convert again?",
                                     QMessageBox::Yes | QMessageBox::No);
     }},
};

TEST(DialogLook, NoMaximizeButtonNorDesktopIconsAndTheLooksFace) {
    // A button made under the desktop's style has its icon: what the look takes away.
    QApplication::setStyle(new IconDesktopStyle);
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 300, 200);
    mainWindow.show();
    Tfm_about early(&mainWindow);
    const QList<QAbstractButton*> earlyButtons = buttonsOf(&early);
    ASSERT_FALSE(earlyButtons.isEmpty());
    ASSERT_FALSE(earlyButtons.first()->icon().isNull());

    varnel::test::ScopedWindowLook look(distinctLook(), new IconDesktopStyle);
    early.show();
    EXPECT_TRUE(earlyButtons.first()->icon().isNull());
    for (const Made& made : kWindows) {
        SCOPED_TRACE(made.name);
        std::unique_ptr<QWidget> window = made.make(&mainWindow);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const Qt::WindowFlags flags = window->windowHandle()->flags();
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "only the buttons asked for";
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        for (QAbstractButton* button : buttonsOf(window.get())) {
            if (qobject_cast<QPushButton*>(button) != nullptr) {
                EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
            }
        }
        EXPECT_EQ(window->grab().toImage().pixelColor(2, 2), distinctLook().window);
    }
}

// A progress bar in a dialog is drawn as the main window's: the done part in
// the accent colour over a trough in the header colour.
TEST(DialogLook, ProgressBarsInTheLooksColours) {
    varnel::test::ScopedWindowLook look(distinctLook());
    QProgressBar bar;
    bar.setTextVisible(false);
    bar.setRange(0, 100);
    bar.setValue(50);
    bar.resize(200, 12);
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(50, 6), distinctLook().accent);
    EXPECT_EQ(image.pixelColor(150, 6), distinctLook().header);
}

// The about box, made before the look gives the program its style and
// spacing, shows its texts whole with them.
TEST(DialogLook, TheAboutBoxFitsALookGivenAfterItWasMade) {
    Tfm_about about;
    skin::WindowLook roomy;
    roomy.spacing = 24;
    varnel::test::ScopedWindowLook look(roomy);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
}

}  // namespace
}  // namespace varnel::gui
