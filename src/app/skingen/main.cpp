// skingen: builds the default skin, and renders a skin to a picture to look at.
//
//   skingen OUTPUT.dll                         write the default skin
//   skingen --render PICTURE.png SKIN [2]      draw a window with that skin
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>

#include "DefaultSkin.h"
#include "base/ProgramMain.h"
#include "skinfile/TSkin.h"
#include "skinfile/model/SkinArchive.h"

namespace {

// The package is written under OUTPUT.tmp and read back, and the rename onto OUTPUT happens only
// once the read returns; an exception from either call leaves the .tmp file behind.
int writeSkin(const std::string& output) {
    const std::string temporary = output + ".tmp";
    varnel::skinfile::writeSkinZip(temporary, varnel::skingen::defaultSkinEntries());
    // What we ship must pass the same reader the program uses.
    varnel::skinfile::readSkinPackageFile(temporary);
    std::filesystem::rename(temporary, output);
    return 0;
}

// Converts the object's edges to x, y, width and height: edges 10, 20, 110, 70 give a 100 by 50
// widget at 10, 20. Without such an object the widget keeps its own geometry.
void placeInSlot(QWidget* widget, varnel::gui::SkinForm* form, const char* slot) {
    if (varnel::gui::SkinObject* object = form->FindObject(slot)) {
        const varnel::gui::SkinRect r = object->GetRect();
        widget->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
}

// The window is skinned, the named slots get sample widgets, and then the window is painted with
// its children into an image and saved; the result is 1 only when saving fails.
int render(const QString& picture, const QString& skinFile, qreal ratio) {
    QWidget window;
    auto* skin = new varnel::gui::TSkin(&window);
    skin->LoadSkin(skinFile);
    skin->ApplySkin(&window);
    skin->ApplySkinForm(&window, QStringLiteral("Varnel"));
    varnel::gui::SkinForm* form = skin->GetFormObject(&window);

    // Stand-ins for the main window's own widgets, to judge the whole face.
    auto* list = new QTreeWidget(&window);
    list->setHeaderLabels({"File Title", "File Path", "Time", "Size", "Status"});
    // Pixel widths, one for each header label above, in the same order.
    const int widths[] = {112, 122, 68, 68, 70};
    for (int i = 0; i < 5; ++i) {
        list->setColumnWidth(i, widths[i]);
    }
    list->setRootIsDecorated(false);
    list->setFrameShape(QFrame::NoFrame);
    const char* rows[][5] = {
        {"Morning Light", "/home/ann/Music/morning.ogg", "00:03:41", "5.12MB", "Finish"},
        {"Harbour", "/home/ann/Music/harbour.mp3", "00:04:02", "7.40MB", "Converting"},
        {"Interview", "/home/ann/Videos/talk.avi", "00:12:30", "96.31MB", "Unconvert"},
    };
    for (const auto& row : rows) {
        new QTreeWidgetItem(list, {row[0], row[1], row[2], row[3], row[4]});
    }
    placeInSlot(list, form, "lv");
    auto* combo = new QComboBox(&window);
    combo->addItems({"MP3", "WAV", "WMA", "OGG", "RM", "FLAC", "Opus", "M4A"});
    placeInSlot(combo, form, "scmb");
    auto* edit = new QLineEdit(QStringLiteral("/home/ann/Music/Converted"), &window);
    placeInSlot(edit, form, "ed_dir");

    if (varnel::gui::SkinObject* bar = form->FindObject("pb")) {
        varnel::gui::SkinRect r = bar->GetRect();
        // The right edge moves to 437 * 4 / 10 = 174 pixels from the left edge in integer
        // arithmetic, and the bar is redrawn to match.
        r.right = r.left + 437 * 4 / 10;
        bar->SetRect(r);
        bar->Redraw();
    }
    window.show();
    // The image is sized in device pixels: with ratio 2 a 600 by 400 window gives 1200 by 800, and
    // the device pixel ratio lets the widgets keep painting in window coordinates. The transparent
    // fill keeps unpainted areas clear.
    QImage image(window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    if (!image.save(picture)) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(picture));
        return 1;
    }
    return 0;
}

int runSkingen(int argc, char** argv) {
    // Offscreen lets this run with no display, unless the caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The list includes the program name, so two entries mean one output path, and four or five
    // mean --render PICTURE SKIN with an optional ratio; anything else exits with 2.
    if (args.size() == 2) {
        return writeSkin(args[1].toStdString());
    }
    if ((args.size() == 4 || args.size() == 5) && args[1] == QLatin1String("--render")) {
        return render(args[2], args[3], args.size() == 5 ? args[4].toDouble() : 1.0);
    }
    std::fprintf(stderr, "usage: skingen OUTPUT | skingen --render PICTURE SKIN [RATIO]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    return varnel::runProgram("skingen", [&] { return runSkingen(argc, argv); });
}
