/*
 * Builds the settings page for extra MP3 encoder options typed as free text: a help label above a
 * plain text box that takes the page's spare height.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "settings/SettingsPages.h"

namespace varnel::gui {

CommandLinePage::CommandLinePage(QWidget* parent)
    : SettingsPage("gb_command", "Set MP3 Command Line", parent) {
    auto* about = new QLabel(
        "Extra MP3 encoder options in LAME's command-line form, for example "
        "\"-V 2 --lowpass 18000\". They apply to every MP3 from the next file on, over the "
        "settings of the other MP3 pages. The text is kept until Varnel closes; Ok, Cancel and "
        "Default leave it as it is.",
        this);
    about->setObjectName("lb_commandhelp");
    about->setWordWrap(true);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("txtCommLine");
    memo_->setPlaceholderText("-V 2 --lowpass 18000");
    // The label is the text box's buddy, so it is tied to the box it describes.
    about->setBuddy(memo_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(memo_, 1);
}

}  // namespace varnel::gui
