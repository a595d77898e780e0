// Every window takes the main window's skin's look once the skin is loaded.
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>

#include "MainWindowFixture.h"
#include "main/JobListView.h"
#include "settings/Tfm_set.h"
#include "skin/WindowLook.h"
#include "skinfile/model/SkinModel.h"
#include "tags/Tfm_id3.h"

namespace varnel::gui::test {
namespace {

using WindowLookTest = MainWindowFixture;

TEST_F(WindowLookTest, DialogsListsAndBoxesTakeTheSkinsColours) {
    openWithRealDialogs();
    ASSERT_FALSE(main->plainFace());
    const skinfile::WindowColours& skin = main->Skin1->description()->windows;
    const QColor face = QColor::fromRgba(skin.window);
    const QColor header = QColor::fromRgba(skin.header);
    const QColor border = QColor::fromRgba(skin.border);
    // The default skin's face is not Fusion's grey, so the test tells them apart.
    ASSERT_NE(face, QColor(0xEF, 0xEF, 0xEF));

    // The face of every dialog and of a message box, inside its margins.
    auto box = skin::makeMessageBox(main.get(), QMessageBox::Information, "Done", QMessageBox::Ok);
    tags->setWindowModality(Qt::NonModal);
    for (QWidget* window :
         {static_cast<QWidget*>(settings.get()), static_cast<QWidget*>(tags.get()),
          static_cast<QWidget*>(about.get()), static_cast<QWidget*>(chooser.get()),
          static_cast<QWidget*>(box.get())}) {
        window->show();
        EXPECT_EQ(window->grab().toImage().pixelColor(2, 2), face)
            << window->metaObject()->className();
        window->hide();
    }

    // The list headers of the main window and of the tag editor: flat, in the
    // header colour, with a line in the border colour under them.
    for (QHeaderView* view : {main->lv->horizontalHeader(),
                              tags->findChild<QTableWidget*>("lv_id3")->horizontalHeader()}) {
        const QImage image = view->grab().toImage();
        EXPECT_EQ(image.pixelColor(40, 2), header);
        EXPECT_EQ(image.pixelColor(40, image.height() - 1), border);
    }

    // The format box is the same drop-down list as the dialogs': a plain one
    // of its size and text draws its button alike, pixel for pixel.
    QComboBox plain;
    plain.addItem(main->scmb->currentText());
    plain.resize(main->scmb->size());
    const QImage mine = main->scmb->grab().toImage();
    const QImage theirs = plain.grab().toImage();
    const QRect button = main->scmb->buttonRect().adjusted(-1, -2, 2, 2);
    int differing = 0;
    for (int y = button.top(); y <= button.bottom(); ++y) {
        for (int x = button.left(); x <= button.right(); ++x) {
            differing += mine.pixelColor(x, y) != theirs.pixelColor(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0) << "in " << button.width() << " x " << button.height();
}

}  // namespace
}  // namespace varnel::gui::test
