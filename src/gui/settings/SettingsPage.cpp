#include "settings/SettingsPage.h"

namespace varnel::gui {

SettingsPage::SettingsPage(const QString& name, const QString& heading, QWidget* parent)
    : QGroupBox(parent), heading_(heading) {
    setObjectName(name);
    setFlat(true);
}

}  // namespace varnel::gui
