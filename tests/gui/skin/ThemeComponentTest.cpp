/*
 * Tests the theme-file reader and the skinned widgets that follow it. Each test writes theme data
 * with the theme writer into a temporary folder, points a TkalFileTheme at it with setThemeFile,
 * and then reads entries back by element number or checks what widgets draw. Entries are stored
 * under names and read back by number, so each expectation fixes which number reads which stored
 * name. Widgets follow a theme through setFileTheme plus the FromThemeFile style, or through the
 * same-named Qt properties. They drop back to a built-in style when the theme object is destroyed.
 */
#include "SkinTestSupport.h"

#include "skin/SkinLook.h"
#include "skin/ThemeExport.h"
#include "skin/TkalComboBox.h"
#include "skin/TkalEdit.h"
#include "skin/TkalFileTheme.h"
#include "skin/TkalForm.h"
#include "skin/TkalTitleBar.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

using namespace varnel::skin;
using namespace varnel::skin::test;
namespace vt = varnel::theme;

namespace {

// Builds a theme with one entry of each kind: a border integer chosen by the caller, a lower-case
// colour name the reader must match whatever its letter case, a boolean, a text and a 4 by 2 green
// PNG, so every accessor has something to find.
vt::ThemeData smallTheme(int border) {
    vt::ThemeData data;
    data.integers["ControlBorderColor"] = border;
    data.integers["formbordercolor"] = 0x123456;  // any letter case
    data.booleans["TitleBarButtonTransparentBool"] = true;
    data.texts["Author"] = "me";
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    data.images["ButtonImage"].assign(png.begin(), png.end());
    return data;
}

// Holds a temporary directory that lives as long as the Folder; write may be called again with the
// same name to overwrite that file, and returns the full path ready for setThemeFile.
struct Folder {
    QTemporaryDir dir;
    QString write(const QString& name, const vt::ThemeData& data) {
        const QString path = dir.filePath(name);
        vt::writeThemeFile(path.toStdString(), data);
        return path;
    }
};

// Before any file is set, lookups give -1; once loaded, present colour, boolean and image entries
// come back, and absent ones give -1, false or a null image.
TEST(FileTheme, LooksEntriesUpByElementKey) {
    Folder f;
    TkalFileTheme theme;
    EXPECT_FALSE(theme.IsLoaded());
    EXPECT_EQ(theme.GetInt(25), -1);
    theme.setThemeFile(f.write("a.theme", smallTheme(0x0000FF)));
    ASSERT_TRUE(theme.IsLoaded());
    EXPECT_EQ(theme.GetColor(25), 0x0000FF);
    EXPECT_EQ(theme.GetColor(16), 0x123456);
    EXPECT_EQ(theme.GetInt(13), -1);  // absent
    EXPECT_TRUE(theme.GetBool(6));
    EXPECT_FALSE(theme.GetBool(2));
    QImage image;
    theme.GetImage(1, &image);
    EXPECT_EQ(image.size(), QSize(4, 2));
    // The image held the 4 by 2 picture before this call, so an absent element clears the output
    // rather than leaving it as it was.
    theme.GetImage(5, &image);  // absent: left empty
    EXPECT_TRUE(image.isNull());
}

// Frames of a theme's strip are cut as the built-in strips are: frame n of
// count, counted from 1, each strip width / count wide; count 0 is the whole
// strip; an absent element leaves the bitmap empty.
TEST(FileTheme, ImageFramesAreCutFromTheStrip) {
    // Paints 18 frames of 21 by 21 pixels, frame f (counted from 0) in colour (f*10, 255-f*10, 7),
    // so every cut frame can be told apart by the colour of its first and last columns.
    QImage strip(378, 21, QImage::Format_RGB32);
    for (int frame = 0; frame < 18; ++frame) {
        for (int x = frame * 21; x < (frame + 1) * 21; ++x) {
            for (int y = 0; y < 21; ++y) {
                strip.setPixelColor(x, y, QColor(frame * 10, 255 - frame * 10, 7));
            }
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "PNG");
    vt::ThemeData data;
    data.images["TitleBarButtonImage"].assign(png.begin(), png.end());
    Folder f;
    TkalFileTheme theme;
    theme.setThemeFile(f.write("strip.theme", data));
    ASSERT_TRUE(theme.IsLoaded());

    struct Case {
        int index;
        int count;
        QSize size;
        QColor left;   // the frame's first column
        QColor right;  // and its last
    };
    // Worked case: 2 of 9 is 378/9 = 42 pixels wide starting at x 42, which spans painted frames 2
    // and 3, hence (20,235,7) on its left and (30,225,7) on its right; 18 of 18 starts at x 357,
    // painted frame 17, colour (170,85,7).
    const Case cases[] = {
        {1, 18, {21, 21}, QColor(0, 255, 7), QColor(0, 255, 7)},
        {18, 18, {21, 21}, QColor(170, 85, 7), QColor(170, 85, 7)},
        {7, 18, {21, 21}, QColor(60, 195, 7), QColor(60, 195, 7)},
        {2, 9, {42, 21}, QColor(20, 235, 7), QColor(30, 225, 7)},
        {0, 0, {378, 21}, QColor(0, 255, 7), QColor(170, 85, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " of " + std::to_string(c.count));
        QImage frame;
        theme.GetImageFrame(element::TitleBarButtonImage, &frame, c.index, c.count);
        ASSERT_EQ(frame.size(), c.size);
        // Row 10 lies inside all 21 rows of every frame, so the sample never falls outside the
        // painted area.
        EXPECT_EQ(frame.pixelColor(0, 10), c.left);
        EXPECT_EQ(frame.pixelColor(frame.width() - 1, 10), c.right);
    }
    QImage absent;
    theme.GetImageFrame(element::TitleBarLeftImage, &absent, 1, 18);
    EXPECT_TRUE(absent.isNull());
}

// Setting the path already in use does nothing: the file is rewritten with border 2, yet the theme
// keeps 1 and themeLoaded fires only once.
TEST(FileTheme, SameValueTwiceDoesNotReload) {
    Folder f;
    const QString path = f.write("a.theme", smallTheme(1));
    TkalFileTheme theme;
    int loads = 0;
    QObject::connect(&theme, &TkalFileTheme::themeLoaded, [&] { ++loads; });
    theme.setThemeFile(path);
    f.write("a.theme", smallTheme(2));
    theme.setThemeFile(path);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(theme.GetColor(25), 1);
}

// A path that cannot be loaded leaves both the previous path and the previous data in place, so
// IsLoaded stays true.
TEST(FileTheme, MissingFileKeepsTheLastGoodOne) {
    Folder f;
    const QString path = f.write("a.theme", smallTheme(7));
    TkalFileTheme theme;
    theme.setThemeFile(path);
    theme.setThemeFile(f.dir.filePath("nowhere.theme"));
    EXPECT_TRUE(theme.IsLoaded());
    EXPECT_EQ(theme.themeFile(), path);
    EXPECT_EQ(theme.GetColor(25), 7);
}

// A bare name is looked up in the folder named by VARNEL_DATA_DIR, and a path whose folder does
// not exist is resolved by its file name in that folder's themes subfolder.
TEST(FileTheme, BareNameIsFoundInTheDataFolder) {
    Folder data;
    data.write("Shipped.theme", smallTheme(9));
    QDir(data.dir.path()).mkdir("themes");
    data.write("themes/Other.theme", smallTheme(11));
    const QByteArray previous = qgetenv("VARNEL_DATA_DIR");
    qputenv("VARNEL_DATA_DIR", data.dir.path().toUtf8());
    TkalFileTheme theme;
    theme.setThemeFile("Shipped.theme");
    EXPECT_TRUE(theme.IsLoaded());
    EXPECT_EQ(theme.themeFile(), data.dir.filePath("Shipped.theme"));
    EXPECT_EQ(theme.GetColor(25), 9);
    theme.setThemeFile("/elsewhere/Other.theme");
    EXPECT_EQ(theme.themeFile(), data.dir.filePath("themes/Other.theme"));
    EXPECT_EQ(theme.GetColor(25), 11);
    // Only EXPECT checks come before this, so a failure still reaches the restore; the variable is
    // unset when it was empty beforehand.
    if (previous.isEmpty()) {
        qunsetenv("VARNEL_DATA_DIR");
    } else {
        qputenv("VARNEL_DATA_DIR", previous);
    }
}

// Two hundred 0xff bytes are not a readable theme: the colour lookup gives -1, yet an edit told to
// follow this theme still reports a valid border colour.
TEST(FileTheme, DamagedFileGivesWhatCouldBeRead) {
    Folder f;
    const QString path = f.dir.filePath("junk.theme");
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(200, '\xff'));
    junk.close();
    TkalFileTheme theme;
    theme.setThemeFile(path);
    EXPECT_EQ(theme.GetColor(25), -1);
    // A widget following such a theme still draws, with nothing from the file.
    TkalEdit edit;
    edit.setUIStyle(TkalUIStyle::FromThemeFile);
    edit.setFileTheme(&theme);
    EXPECT_TRUE(edit.borderColor().isValid());
}

TEST(FileTheme, WidgetsFollowNewFilesAndFallBackWhenTheThemeGoes) {
    Folder f;
    const QString first = f.write("first.theme", smallTheme(0x0000FF));
    const QString second = f.write("second.theme", smallTheme(0x00FF00));
    QWidget form;
    auto* frame = new TkalForm(&form);
    auto* combo = new TkalComboBox(&form);
    auto* edit = new TkalEdit(&form);
    auto theme = std::make_unique<TkalFileTheme>();
    theme->setThemeFile(first);
    // The combo and the edit are given the theme through Qt properties and the frame through its
    // setters, so both routes are exercised.
    for (QObject* w : std::initializer_list<QObject*>{combo, edit}) {
        w->setProperty("FileTheme", QVariant::fromValue(theme.get()));
        w->setProperty("UIStyle", QVariant::fromValue(TkalUIStyle::FromThemeFile));
    }
    frame->setFileTheme(theme.get());
    frame->setUIStyle(TkalUIStyle::FromThemeFile);
    // Colour integers are read in blue-green-red order: 0x0000FF comes out red and 0x00FF00 green.
    EXPECT_EQ(combo->borderColor(), QColor(Qt::red));
    EXPECT_EQ(edit->borderColor(), QColor(Qt::red));
    EXPECT_EQ(frame->borderColor(), bgr(0x123456));

    // Loading another file updates the widgets already following the theme without setting
    // anything on them again.
    theme->setThemeFile(second);
    EXPECT_EQ(combo->borderColor(), QColor(Qt::green));
    EXPECT_EQ(edit->borderColor(), QColor(Qt::green));

    // Destroying the theme makes every follower drop its pointer, the frame's title bar included,
    // and return to DeepBlue with its black border and a 1-pixel frame border.
    theme.reset();
    EXPECT_EQ(combo->uiStyle(), TkalUIStyle::DeepBlue);
    EXPECT_EQ(combo->fileTheme(), nullptr);
    EXPECT_EQ(edit->uiStyle(), TkalUIStyle::DeepBlue);
    EXPECT_EQ(frame->uiStyle(), TkalUIStyle::DeepBlue);
    EXPECT_EQ(frame->fileTheme(), nullptr);
    EXPECT_EQ(frame->titleBar()->fileTheme(), nullptr);
    EXPECT_EQ(combo->borderColor(), bgr(0x000000));
    EXPECT_EQ(frame->borderWidth(), 1);
}

// Children keep their own style until setAutoUpdateSub(true); after that, a later setUIStyle on
// the frame reaches them too.
TEST(FileTheme, FrameHandsItsStyleToChildrenWhenAsked) {
    QWidget form;
    auto* frame = new TkalForm(&form);
    auto* combo = new TkalComboBox(frame);
    frame->setUIStyle(TkalUIStyle::WinXP);
    EXPECT_EQ(combo->uiStyle(), TkalUIStyle::DeepBlue);
    frame->setAutoUpdateSub(true);
    frame->setUIStyle(TkalUIStyle::Protein);
    EXPECT_EQ(combo->uiStyle(), TkalUIStyle::Protein);
}

// Every built-in style, written as a theme file and read back, draws the
// same pixels as the style itself.
TEST(FileTheme, ExportedStylesDrawLikeTheBuiltInOnes) {
    // For each built-in style, one form uses the style directly and a second reads exportStyle's
    // output back from a file; both are shown and grabbed, then title-bar height, button
    // rectangles, window mask and sampled pixels must match.
    Folder f;
    for (TkalUIStyle style : kBuiltInStyles) {
        SCOPED_TRACE(styleName(style).toStdString());
        TkalFileTheme theme;
        theme.setThemeFile(f.write(styleName(style) + ".theme", exportStyle(style)));
        ASSERT_TRUE(theme.IsLoaded());

        auto build = [&](bool fromFile) {
            auto form = std::make_unique<QWidget>();
            auto* frame = new TkalForm(form.get());
            auto* combo = new TkalComboBox(frame);
            combo->setGeometry(20, 80, 120, 24);
            if (fromFile) {
                frame->setFileTheme(&theme);
                frame->setUIStyle(TkalUIStyle::FromThemeFile);
                combo->setFileTheme(&theme);
                combo->setUIStyle(TkalUIStyle::FromThemeFile);
            } else {
                frame->setUIStyle(style);
                combo->setUIStyle(style);
            }
            form->resize(360, 200);
            form->move(30, 30);
            return form;
        };
        auto builtIn = build(false);
        auto fromFile = build(true);
        showAndWait(builtIn.get());
        showAndWait(fromFile.get());
        const QImage a = grabImage(builtIn.get());
        const QImage b = grabImage(fromFile.get());
        auto* barA = builtIn->findChild<TkalTitleBar*>();
        auto* barB = fromFile->findChild<TkalTitleBar*>();
        EXPECT_EQ(barA->height(), barB->height());
        EXPECT_EQ(barA->buttonRects(), barB->buttonRects());
        EXPECT_EQ(builtIn->mask(), fromFile->mask());
        // bw is the form border width of that style; combo points are shifted right by it: left
        // edge x 20, right edge 20+119 and top edge y 80, at mid-height 80+12 of the 24-pixel
        // combo.
        const int bw = GetThemeInt(style, element::FormBorderWidthInt);
        std::vector<QPoint> points = {{0, 100},           {359, 150},          {180, 199},
                                      {bw + 20, 80 + 12}, {bw + 139, 80 + 12}, {bw + 60, 80}};
        // Points of the title bar: its sections and every button.
        points.push_back({bw + 180, 3});
        points.push_back({bw + 2, barA->height() - 2});
        // Buttons with an invalid rectangle are skipped; the others are sampled at their centre
        // and 2 pixels in from their top-left corner, shifted by bw into form coordinates.
        for (const QRect& r : barA->buttonRects()) {
            if (r.isValid()) {
                points.push_back(QPoint(bw, 0) + r.center());
                points.push_back(QPoint(bw, 0) + r.topLeft() + QPoint(2, 2));
            }
        }
        for (const QPoint& p : points) {
            EXPECT_EQ(pixel(a, p.x(), p.y()), pixel(b, p.x(), p.y())) << p.x() << "," << p.y();
        }
    }
}

}  // namespace

namespace {

// A theme holding only the few entries of smallTheme must still give a frame that lays out, shows
// its caption and can be grabbed at full size.
TEST(FileTheme, ThemeLackingTheFramesElementsStillGivesAWorkingWindow) {
    Folder f;
    TkalFileTheme theme;
    theme.setThemeFile(f.write("sparse.theme", smallTheme(0x0000FF)));
    QWidget form;
    auto* frame = new TkalForm(&form);
    frame->setFileTheme(&theme);
    frame->setUIStyle(TkalUIStyle::FromThemeFile);
    frame->setCaption("Sparse");
    form.resize(300, 200);
    showAndWait(&form);
    TkalTitleBar* bar = frame->titleBar();
    EXPECT_EQ(frame->borderWidth(), 0);  // -1 from the file reads as no border
    EXPECT_EQ(frame->borderColor(), bgr(0x123456));
    // Without button pictures the buttons have no hit area, so a point near the right end of the
    // bar hits none and buttonAt gives -1.
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(bar->drawnCaption(), "Sparse");
    for (TkalTitleBarButton* b : bar->buttons()) {
        EXPECT_TRUE(b->picNormal().isNull());  // nothing to draw, nothing to hit
    }
    EXPECT_EQ(bar->buttonAt(QPoint(295, 10)), -1);
    const QImage image = grabImage(&form);
    EXPECT_EQ(image.size(), QSize(300, 200));
}

}  // namespace

namespace {

// Every element of the shipped example must be present: images not null, integers and colours not
// -1; booleans are skipped, as any value of theirs is valid.
TEST(FileTheme, ShippedExampleHoldsEveryElement) {
    TkalFileTheme theme;
    theme.setThemeFile(QStringLiteral(VARNEL_SOURCE_DIR "/data/themes/Example.theme"));
    ASSERT_TRUE(theme.IsLoaded());
    for (int e = 1; e <= kElementCount; ++e) {
        SCOPED_TRACE(elementKey(e).toStdString());
        switch (elementKind(e)) {
            case ElementKind::Image: {
                QImage image;
                theme.GetImage(e, &image);
                EXPECT_FALSE(image.isNull());
                break;
            }
            case ElementKind::Integer:
            case ElementKind::Color:
                EXPECT_NE(theme.GetInt(e), -1);
                break;
            case ElementKind::Boolean:
                break;
        }
    }
    QImage strip;
    theme.GetImage(element::TitleBarButtonImage, &strip);
    EXPECT_EQ(strip.size(), QSize(342, 19));
    // Colours of its own, not BlueGlass's.
    EXPECT_NE(theme.GetColor(element::FormBorderColor),
              GetThemeColor(TkalUIStyle::BlueGlass, element::FormBorderColor));
}

}  // namespace
