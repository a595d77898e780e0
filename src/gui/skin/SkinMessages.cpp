/*
 * Routes refusal texts to one handler kept in a function-local static, or shows a modal
 * information box with an OK button when no handler is set.
 */
#include "skin/SkinMessages.h"

#include "skin/WindowLook.h"

namespace varnel::skin {

namespace {
MessageHandler& handler() {
    static MessageHandler current;
    return current;
}
}  // namespace

void setMessageHandler(MessageHandler h) {
    handler() = std::move(h);
}

void showSkinMessage(QWidget* parent, const QString& text) {
    if (handler()) {
        handler()(parent, text);
        return;
    }
    makeMessageBox(parent, QMessageBox::Information, text, QMessageBox::Ok)->exec();
}

}  // namespace varnel::skin
