#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QStyleOption>

#include "SettingsDialogFixture.h"
#include "WindowLookSupport.h"

using namespace varnel;
using namespace varnel::test;

namespace {

// Where the pictures of the pages go: VARNEL_SNAPSHOTS when set, for a person
// to look at.
std::filesystem::path snapshotFolder(const TempDir& fallback) {
    const char* folder = std::getenv("VARNEL_SNAPSHOTS");
    return folder ? std::filesystem::path(folder) : fallback.path();
}

}  // namespace

// Every text of every page is shown whole and inside its page, and the pages
// fit the dialog as it opens, which does not grow or shrink from page to page.
TEST(SettingsLook, EveryPageShowsItsTextsWhole) {
    SettingsDialogFixture f;
    f.dialog.setRmCodecs({"Cook", "ATRAC3"});
    f.dialog.showSettings();
    const QSize size = f.dialog.size();
    const auto folder = snapshotFolder(f.dir);
    std::filesystem::create_directories(folder);
    for (int node = 0; node <= 14; ++node) {
        f.dialog.ShowSettingsPage(node);
        QWidget* page = f.dialog.findChild<QStackedWidget*>()->currentWidget();
        EXPECT_EQ(f.dialog.size(), size);
        const QRect inside = page->rect();
        for (QWidget* child : page->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(page) || child->inherits("QLineEdit")) {
                continue;
            }
            const QRect at(child->mapTo(page, QPoint(0, 0)), child->size());
            EXPECT_TRUE(inside.contains(at)) << node << " " << child->metaObject()->className()
                                             << " " << child->objectName().toStdString();
            const bool hasText =
                qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child);
            auto* label = qobject_cast<QLabel*>(child);
            if (label != nullptr && label->wordWrap()) {
                // A text that wraps needs the height of its lines.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << node << " " << child->objectName().toStdString();
            } else if (hasText) {
                EXPECT_GE(child->width(), child->sizeHint().width())
                    << node << " " << child->objectName().toStdString();
            }
        }
        const QImage image = f.dialog.grab().toImage();
        EXPECT_FALSE(image.isNull());
        image.save(QString::fromStdString(
            (folder / ("settings-" + std::to_string(node) + ".png")).string()));
    }
}

namespace {

QStringList* capturedWarnings = nullptr;

void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (capturedWarnings != nullptr && type != QtDebugMsg && type != QtInfoMsg) {
        *capturedWarnings << text;
    }
}

}  // namespace

// A desktop whose font is given in points (most are): the heading is still
// larger than the text, and making the dialog prints no warning.
TEST(SettingsLook, AFontInPointsGivesALargerHeadingWithoutAWarning) {
    const QFont saved = QApplication::font();
    QFont points("DejaVu Sans");
    points.setPointSize(10);
    QApplication::setFont(points);
    QStringList warnings;
    capturedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    {
        SettingsDialogFixture f;
        const QLabel* heading = f.get<QLabel>("lab");
        EXPECT_GT(heading->font().pointSizeF(), 10.0);
    }
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;
    QApplication::setFont(saved);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// The RealMedia codec names, long as they are, show whole in their box, and
// the two lists of the page, one editable and one not, open alike: below
// their box.
TEST(SettingsLook, CodecNamesShowWholeAndListsOpenBelowTheirBoxes) {
    ScopedWindowLook look(skin::WindowLook{});
    SettingsDialogFixture f;
    const QStringList codecs = {"RealAudio 1.0 for 14.4 modems (8 Kbps, 8 kHz mono)",
                                "Dolby AC-3 (256 Kbps, 48 kHz stereo)"};
    f.dialog.setRmCodecs(codecs);
    f.dialog.show();
    f.dialog.ShowSettingsPage(9);
    QApplication::processEvents();  // the layout takes the new names
    QComboBox* rm = f.list("cmbRMCodecs");
    for (int i = 0; i < codecs.size(); ++i) {
        rm->setCurrentIndex(i);
        QStyleOptionComboBox option;
        option.initFrom(rm);
        option.editable = rm->isEditable();
        const QRect field = rm->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, rm);
        EXPECT_GE(field.width(), rm->fontMetrics().horizontalAdvance(codecs[i])) << i;
    }
    for (QComboBox* list : {f.list("cb_wma"), rm}) {
        SCOPED_TRACE(list->objectName().toStdString());
        list->setCurrentIndex(1);
        list->showPopup();
        const QWidget* popup = list->view()->window();
        ASSERT_TRUE(popup->isVisible());
        EXPECT_GE(popup->geometry().top(), list->mapToGlobal(QPoint(0, list->height())).y() - 1);
        list->hidePopup();
    }
}
