#include "settings/SettingsPage.h"

#include "settings/MemorySettingsStore.h"

namespace varnel::gui {

SettingsPage::SettingsPage(const QString& name, const QString& heading, QWidget* parent)
    : QGroupBox(parent), heading_(heading) {
    setObjectName(name);
    setFlat(true);
}

void SettingsPage::setDefaults() {
    // Read from a file that holds nothing, each key gives its own default.
    load(MemorySettingsStore{}, FadeSettings{});
}

}  // namespace varnel::gui
