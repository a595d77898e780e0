#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>

#include "SettingsDialogFixture.h"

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
// fit the dialog, which does not grow or shrink from page to page.
TEST(SettingsLook, EveryPageShowsItsTextsWhole) {
    SettingsDialogFixture f;
    f.dialog.setRmCodecs({"Cook", "ATRAC3"});
    f.dialog.show();
    const QSize size = f.dialog.size();
    const auto folder = snapshotFolder(f.dir);
    std::filesystem::create_directories(folder);
    for (int node = 0; node <= 10; ++node) {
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
            if (hasText) {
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
