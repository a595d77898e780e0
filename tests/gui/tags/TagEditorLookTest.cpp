#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTableWidget>
#include <algorithm>

#include "TestSupport.h"
#include "joblist/JobList.h"
#include "skinfile/TSkin.h"
#include "tags/Tfm_id3.h"

using namespace varnel;

// The file list stands on the left, as tall as the fields beside it, every
// label and button shows its text whole, and the three dialog buttons sit at
// the bottom right in the order Reset, Ok, Cancel. The editor is resizable:
// the fields take the width it is given, the comment the height.
TEST(TagEditorLook, ListLabelsAndButtonsInPlace) {
    JobList jobs{JobListServices{}};
    gui::Tfm_id3 editor(jobs);
    editor.show();
    EXPECT_GE(editor.width(), 640);
    EXPECT_GE(editor.height(), 400);

    auto* files = editor.findChild<QTableWidget*>("lv_id3");
    auto* title = editor.findChild<QWidget*>("edt_tatal");
    const QRect group(title->parentWidget()->mapTo(&editor, QPoint(0, 0)),
                      title->parentWidget()->size());
    EXPECT_GE(files->x(), 6);
    EXPECT_GE(files->width(), 180);
    EXPECT_LT(files->geometry().right(), group.left());
    EXPECT_EQ(files->y(), group.top());
    EXPECT_EQ(files->geometry().bottom(), group.bottom());
    EXPECT_EQ(files->columnWidth(0), files->viewport()->width());

    for (QWidget* child : editor.findChildren<QWidget*>()) {
        const bool hasText = qobject_cast<QLabel*>(child) ||
                             qobject_cast<gui::TSkinLabel*>(child) ||
                             qobject_cast<QAbstractButton*>(child);
        if (hasText && child->isVisibleTo(&editor)) {
            // Push buttons ask for a minimum width beyond their text; the text is what counts.
            auto* button = qobject_cast<QAbstractButton*>(child);
            const int needed = button ? button->fontMetrics().horizontalAdvance(button->text()) + 10
                                      : child->sizeHint().width();
            EXPECT_GE(child->width(), needed) << child->objectName().toStdString();
            const QRect at(child->mapTo(&editor, QPoint(0, 0)), child->size());
            EXPECT_TRUE(editor.rect().contains(at)) << child->objectName().toStdString();
        }
    }
    QWidget* reset = editor.findChild<QWidget*>("Button7");
    QWidget* ok = editor.findChild<QWidget*>("btn_ok");
    QWidget* cancel = editor.findChild<QWidget*>("btn_cancel");
    EXPECT_LT(reset->x(), ok->x());
    EXPECT_LT(ok->x(), cancel->x());
    EXPECT_EQ(ok->y(), cancel->y());
    EXPECT_GT(cancel->geometry().right(), editor.width() - 20);
    EXPECT_GT(cancel->geometry().bottom(), editor.height() - 20);

    // Each box has its skin label on its left, on the same line, in the
    // order of the boxes.
    const std::pair<const char*, const char*> fields[] = {{"edt_tatal", "Title:"},
                                                          {"edt_art", "Artist: "},
                                                          {"edt_alb", "Album: "},
                                                          {"edt_year", "Year: "},
                                                          {"edt_genre", "Genre:"},
                                                          {"edt_com", "Comment: "},
                                                          {"edt_albumartist", "Album Artist:"},
                                                          {"edt_track", "Track:"},
                                                          {"edt_disc", "Disc:"}};
    const QList<gui::TSkinLabel*> labels = editor.findChildren<gui::TSkinLabel*>();
    ASSERT_EQ(labels.size(), 9);
    for (const auto& [name, caption] : fields) {
        SCOPED_TRACE(name);
        auto* box = editor.findChild<QWidget*>(name);
        ASSERT_NE(box, nullptr);
        const auto found = std::find_if(labels.begin(), labels.end(), [&](gui::TSkinLabel* label) {
            return label->caption() == QLatin1String(caption);
        });
        ASSERT_NE(found, labels.end());
        const QRect label((*found)->mapTo(&editor, QPoint(0, 0)), (*found)->size());
        const QRect field(box->mapTo(&editor, QPoint(0, 0)), box->size());
        EXPECT_LE(label.right(), field.left());
        EXPECT_LE(label.top(), field.bottom());
        EXPECT_GE(label.bottom(), field.top());
        EXPECT_EQ((*found)->accessibleName(), QString(caption).trimmed());
    }

    auto* comment = editor.findChild<QWidget*>("edt_com");
    const QSize field(title->width(), comment->height());
    EXPECT_LT(editor.minimumSize().width(), editor.maximumSize().width());
    editor.resize(editor.size() + QSize(200, 100));
    QApplication::processEvents();
    EXPECT_GT(title->width(), field.width());
    EXPECT_GT(comment->height(), field.height());

    if (const char* folder = std::getenv("VARNEL_SNAPSHOTS")) {
        editor.grab().toImage().save(QString(folder) + "/tag-editor.png");
    }
}
