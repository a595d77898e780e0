#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "settings/SettingsPages.h"

namespace varnel::gui {

CommandLinePage::CommandLinePage(QWidget* parent)
    : SettingsPage("gb_command", "Set MP3 Command Line", parent) {
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("txtCommLine");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_);
}

}  // namespace varnel::gui
