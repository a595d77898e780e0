#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

#include "convert/FadeSettings.h"
#include "settings/SettingsStore.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace varnel::gui {

class CommandLinePage;
class SettingsPage;
class UserDialogs;
class WmaRmPage;

// The settings dialog: a tree of pages, the heading of the page shown, and
// Ok, Default and Cancel. It is modeless and lives as long as the program;
// each time it is shown it loads the settings file and the fades in memory,
// and it reopens on the page last viewed.
class Tfm_set : public QDialog {
    Q_OBJECT
public:
    Tfm_set(SettingsStore& settings, FadeSettings& fades, UserDialogs& dialogs,
            QWidget* parent = nullptr);
    ~Tfm_set() override;

    // Shows the dialog, or brings it forward without reloading when it is
    // already visible.
    void showSettings();

    // The codec names the video component reports; called once at start-up.
    void setRmCodecs(const QStringList& names);

    // The extra MP3 encoder options as they stand now (not saved anywhere).
    QString commandLine() const;

    // Shows the page of a tree node (0 to 14, counted top to bottom over the
    // whole tree); any other number changes nothing.
    void ShowSettingsPage(int node);
    // The tree node shown, or -1.
    int currentNode() const;

signals:
    // The command-line text changed; whoever encodes takes the new text.
    void commandLineChanged(const QString& text);
    // The name pattern is being edited (not saved yet), for a preview.
    void namePatternEdited(const QString& pattern);

protected:
    void showEvent(QShowEvent* event) override;
    // Makes the window large enough for its longest page, unscrolled.
    void sizeToPages();

private:
    void FormShow();
    void OkClick();
    void Button2Click();
    QTreeWidgetItem* nodeItem(int node) const;

    SettingsStore& settings_;
    FadeSettings& fades_;
    UserDialogs& dialogs_;

    QTreeWidget* tree_;
    QLabel* heading_;
    QStackedWidget* stack_;
    bool sized_ = false;
    std::vector<SettingsPage*> pages_;
    std::vector<SettingsPage*> nodePages_;  // the page of each tree node
    WmaRmPage* wmaRm_;
    CommandLinePage* commandLine_;
};

}  // namespace varnel::gui
