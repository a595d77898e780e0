// The window as a child process for tests that kill it: it adds the files it
// is given, as from the command line, and converts them. Every box it would
// show goes to standard error instead.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "dialogs/UserDialogs.h"
#include "main/Tfm_main.h"
#include "settings/FileSettingsStore.h"

namespace {

using varnel::gui::UserDialogs;

struct ToStandardError : UserDialogs {
    static void tell(const QString& text) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    void information(QWidget*, const QString& text) override { tell(text); }
    void error(QWidget*, const QString& text) override { tell(text); }
    bool confirm(QWidget*, const QString& text) override {
        tell(text);
        return true;
    }
    QStringList openFiles(QWidget*, const QString&, const QStringList&, const QString&) override {
        return {};
    }
    Reconvert askReconvert(QWidget*, const QString& text, bool) override {
        tell(text);
        return Reconvert::All;
    }
    bool runEnded(QWidget*, const QString& text, const QString&, bool) override {
        tell(text);
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ToStandardError dialogs;
    varnel::gui::Tfm_main window(std::make_unique<varnel::FileSettingsStore>(), dialogs);
    window.show();
    window.addPaths(QApplication::arguments().mid(1));
    window.ConvertAll();
    window.close();
    return 0;
}
