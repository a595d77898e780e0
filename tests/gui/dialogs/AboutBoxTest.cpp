/*
 * Checks that the about box opens without being modal over a shown main window, with its three
 * labels uncut. It also checks that each showAbout puts its frame on the main window's top-left
 * corner.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "dialogs/Tfm_about.h"

namespace varnel::gui {
namespace {

TEST(AboutBox, ShowsNameVersionAndPurposeWithoutBlocking) {
    QWidget mainWindow;
    mainWindow.setGeometry(255, 175, 522, 419);
    mainWindow.show();
    Tfm_about about(&mainWindow);
    about.showAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_FALSE(about.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QStringList texts;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            texts << label->text();
            // Nothing is cut off.
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    // The labels are compared in the order findChildren returns them.
    EXPECT_EQ(texts, (QStringList{"Varnel", "Version: 1.01",
                                  "Batch conversion between RM/MP3/WAV/WMA/OGG files"}));
    EXPECT_EQ(about.frameGeometry().topLeft(), mainWindow.frameGeometry().topLeft());

    // Shown again after the main window moved: on its corner again.
    about.close();
    mainWindow.move(300, 200);
    // Calling showAbout again after the move must place the box on the main window's new corner.
    about.showAbout();
    EXPECT_EQ(about.frameGeometry().topLeft(), mainWindow.frameGeometry().topLeft());
}

}  // namespace
}  // namespace varnel::gui
