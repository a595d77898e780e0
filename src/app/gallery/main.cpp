// The skin gallery: one skinned window per style and one from a theme file,
// to look at the widget library. Also renders a window to PNG for the
// screenshots and writes a built-in style as a theme file.
#include "GalleryWindow.h"

#include "base/ProgramMain.h"
#include "skin/SkinColor.h"
#include "skin/ThemeExport.h"
#include "skin/TkalFileTheme.h"
#include "skin/TkalForm.h"
#include "skin/TkalMenuBar.h"
#include "skin/TkalMenus.h"
#include "theme/ThemeFile.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMetaEnum>
#include <QPainter>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace varnel;
using namespace varnel::skin;

namespace {

// Looks the name up among the TkalUIStyle enumerators through Qt's meta-object data, so the
// accepted names are the enumerator spellings. `*style` is written only on a match, and the return
// value says whether it was written.
bool parseStyle(const QString& name, TkalUIStyle* style) {
    bool ok = false;
    // keyToValue takes a C string, hence the Latin-1 conversion of the name.
    const int value = QMetaEnum::fromType<TkalUIStyle>().keyToValue(name.toLatin1(), &ok);
    if (ok) {
        *style = static_cast<TkalUIStyle>(value);
    }
    return ok;
}

// The window as it appears on a desktop: outside its region is transparent,
// and with `withMenu` the first menu is drawn open with an item selected.
// A null image (and a message) when the window or menu was never shown.
QImage renderWindow(gallery::GalleryWindow* window, bool withMenu) {
    // The window is placed at a known screen position. The open menu's offset is later worked out
    // from screen positions relative to this one.
    window->move(40, 40);
    window->show();
    // A grab taken before the window is exposed would show nothing painted. On failure the null
    // image makes the caller exit with status 1.
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "gallery: the window was not shown\n");
        return {};
    }
    // The grab is converted to ARGB32, so that setPixel(x, y, 0) below makes a pixel fully
    // transparent.
    QImage image = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = image.devicePixelRatio();
    // The mask is in logical coordinates, while the grabbed image is in device pixels.
    const QRegion mask = window->mask();
    // With no mask set, every grabbed pixel is kept as it is.
    if (!mask.isEmpty()) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Each device pixel is scaled back to a logical point before the test. With a
                // ratio of 2, pixel (21, 9) is tested as point (10, 4).
                if (!mask.contains(QPoint(int(x / ratio), int(y / ratio)))) {
                    image.setPixel(x, y, 0);
                }
            }
        }
    }
    TkalMenuBar* bar = window->frame()->menuBar();
    // Without a menu bar, or with no menus, the plain window image is returned even when
    // `withMenu` is set.
    if (!withMenu || bar == nullptr || window->mainMenu()->menus().empty()) {
        return image;
    }
    TkalPopupMenu* menu = window->mainMenu()->menus().front();
    // Index 0 opens the same menu as menus().front() above.
    bar->openMenu(0);
    if (!QTest::qWaitForWindowExposed(menu)) {
        std::fprintf(stderr, "gallery: the menu was not shown\n");
        return {};
    }
    // value(0) yields null rather than failing when the menu has no actions.
    menu->setActiveAction(menu->actions().value(0));
    // Lets the highlight of the selected item be painted before the grabs below.
    QApplication::processEvents();
    // The bar is grabbed again after the menu opened, because the masked window image was taken
    // before.
    const QImage barImage = bar->grab().toImage();
    const QImage menuImage = menu->grab().toImage();
    // The popup is its own top-level window, so its place relative to the window comes from the
    // two screen positions.
    const QPoint menuAt = menu->pos() - window->pos();
    const QSize logical = image.deviceIndependentSize().toSize();
    const QSize menuSize = menuImage.deviceIndependentSize().toSize();
    // The logical canvas grows to hold a menu hanging past the window's edge. A 522 x 419 window
    // with a 200 x 400 menu at (12, 64) gives a 522 x 464 canvas.
    const QSize size(std::max(logical.width(), menuAt.x() + menuSize.width()),
                     std::max(logical.height(), menuAt.y() + menuSize.height()));
    // The canvas is sized in device pixels with the same ratio, so the drawImage calls below place
    // each image by logical coordinates.
    QImage canvas(size * ratio, QImage::Format_ARGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    // The freshly grabbed bar is painted over its older pixels, at its place within the window.
    painter.drawImage(bar->mapTo(window, QPoint(0, 0)), barImage);
    painter.drawImage(menuAt, menuImage);
    painter.end();
    menu->hide();
    return canvas;
}

// Returns an exit code: 0 when written, 2 for a bad style name or setting, and 1 when writing
// throws. Each setting has the form Name=value, where the value is a decimal integer or a #rrggbb
// colour.
int exportTheme(const QString& styleText, const QString& file, const QStringList& settings) {
    TkalUIStyle style;
    // FromThemeFile has no built-in definition to export, so it is refused like an unknown name.
    if (!parseStyle(styleText, &style) || style == TkalUIStyle::FromThemeFile) {
        std::fprintf(stderr, "gallery: no built-in style %s\n", qPrintable(styleText));
        return 2;
    }
    theme::ThemeData data = exportStyle(style);
    for (const QString& setting : settings) {
        // eq is -1 when there is no '=' and 0 when the name is empty. The check below rejects
        // both.
        const qsizetype eq = setting.indexOf('=');
        bool ok = false;
        const QString value = setting.mid(eq + 1);
        // Colours may be given as #rrggbb; they are stored blue-green-red.
        const int number = value.startsWith('#') ? fromQColor(QColor(value)) : value.toInt(&ok);
        // A value starting with '#' always takes the colour branch. Any other value must parse as
        // a whole integer: Width=12 stores 12, while Width=12px is rejected.
        if (eq <= 0 || (!value.startsWith('#') && !ok)) {
            std::fprintf(stderr, "gallery: not a Name=number setting: %s\n", qPrintable(setting));
            return 2;
        }
        // When a name is repeated, the last setting wins. Names that the exported style lacks are
        // added.
        data.integers[setting.left(eq).toStdString()] = number;
    }
    try {
        // Write failures arrive as exceptions and become exit code 1.
        theme::writeThemeFile(file.toStdString(), data);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gallery: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Three modes are checked in order: --export-theme writes a file and quits, --screenshot renders
// one window and quits, and otherwise every window is shown until the application exits.
int runGallery(int argc, char** argv) {
    // The application object is created before anything else, because parser.process below takes
    // it, even for the export mode.
    QApplication app(argc, argv);
    // One look under every desktop, so that screenshots compare.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(QStringLiteral("Varnel skin gallery"));
    // With menu animation and fading off, an opened menu is fully drawn by the time renderWindow
    // grabs it.
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The skin widget library, one window per style."));
    parser.addHelpOption();
    const QCommandLineOption styleOption(
        QStringLiteral("ui-style"),
        QStringLiteral("Show only this style (MacOS, WinXP, "
                       "DeepBlue, Protein, BlueGlass, FromThemeFile)."),
        QStringLiteral("name"));
    const QCommandLineOption themeOption(QStringLiteral("theme"),
                                         QStringLiteral("Theme file for the FromThemeFile window."),
                                         QStringLiteral("file"), QStringLiteral("Example.theme"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                        QStringLiteral("Render the window to a PNG file and quit."),
                                        QStringLiteral("png"));
    const QCommandLineOption menuOption(
        QStringLiteral("menu"), QStringLiteral("In the screenshot, show the first menu open."));
    const QCommandLineOption exportOption(QStringLiteral("export-theme"),
                                          QStringLiteral("Write a built-in style as a theme file."),
                                          QStringLiteral("style"));
    const QCommandLineOption setOption(
        QStringLiteral("set"), QStringLiteral("With --export-theme: Key=number or Key=#rrggbb."),
        QStringLiteral("setting"));
    // Without --theme, the theme file defaults to Example.theme.
    parser.addOptions({styleOption, themeOption, shotOption, menuOption, exportOption, setOption});
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("With --export-theme: the output."));
    // Handles --help, and stops on unknown options, before any mode is chosen.
    parser.process(app);

    // The export mode returns before any theme is loaded or any window is created.
    if (parser.isSet(exportOption)) {
        if (parser.positionalArguments().size() != 1) {
            std::fprintf(stderr, "gallery: --export-theme needs one output file\n");
            return 2;
        }
        return exportTheme(parser.value(exportOption), parser.positionalArguments().first(),
                           parser.values(setOption));
    }

    TkalFileTheme theme;
    theme.setThemeFile(parser.value(themeOption));
    // A theme that fails to load is only reported. The built-in styles still open, and the
    // FromThemeFile window gets the theme as it stands.
    if (!theme.errorString().isEmpty()) {
        std::fprintf(stderr, "gallery: %s\n", qPrintable(theme.errorString()));
    }

    // By default the windows are every built-in style, followed by the theme-file style.
    QList<TkalUIStyle> styles(std::begin(kBuiltInStyles), std::end(kBuiltInStyles));
    styles << TkalUIStyle::FromThemeFile;
    if (parser.isSet(styleOption)) {
        TkalUIStyle style;
        if (!parseStyle(parser.value(styleOption), &style)) {
            std::fprintf(stderr, "gallery: unknown style %s\n",
                         qPrintable(parser.value(styleOption)));
            return 2;
        }
        // --ui-style narrows the list to one window, which may also be FromThemeFile.
        styles = {style};
    }

    // `windows` is declared after `theme`, so the windows are destroyed before the theme they
    // point to.
    std::vector<std::unique_ptr<gallery::GalleryWindow>> windows;
    for (TkalUIStyle style : styles) {
        windows.push_back(std::make_unique<gallery::GalleryWindow>(style, &theme));
    }
    if (parser.isSet(shotOption)) {
        // Only the first window is rendered. The others are created but never shown in this mode.
        const QImage image = renderWindow(windows.front().get(), parser.isSet(menuOption));
        if (image.isNull()) {
            return 1;
        }
        if (!image.save(parser.value(shotOption), "PNG")) {
            std::fprintf(stderr, "gallery: cannot write %s\n",
                         qPrintable(parser.value(shotOption)));
            return 1;
        }
        return 0;
    }
    int offset = 0;
    for (auto& window : windows) {
        window->move(40 + offset, 40 + offset);
        window->show();
        // Each following window is cascaded 36 px further right and down.
        offset += 36;
    }
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // The lambda captures argc and argv by reference. runGallery's return value is what the lambda
    // hands to runProgram.
    return varnel::runProgram("gallery", [&] { return runGallery(argc, argv); });
}
