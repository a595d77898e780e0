#pragma once

#include <QGroupBox>
#include <QString>

#include "convert/FadeSettings.h"
#include "settings/SettingsStore.h"

namespace varnel::gui {

// One page of the settings dialog: a panel holding the controls of a group of
// keys, which it loads, saves and resets itself.
class SettingsPage : public QGroupBox {
    Q_OBJECT
public:
    SettingsPage(const QString& name, const QString& heading, QWidget* parent = nullptr);

    // The heading the dialog shows above the page.
    const QString& heading() const { return heading_; }

    // From the settings file (each key's default where it is missing) and the
    // fades in memory; afterwards every enabled state holds.
    virtual void load(const SettingsStore& settings, const FadeSettings& fades) = 0;
    // Every key of the page, enabled or not.
    virtual void save(SettingsBatch& batch, FadeSettings& fades) const = 0;
    // The values of the "Default" button, which are those of a new settings
    // file and of the fades at start; nothing is saved.
    virtual void setDefaults();

protected:
    // Enables the controls that depend on others by the state of those.
    virtual void updateEnabled() {}

private:
    QString heading_;
};

}  // namespace varnel::gui
