#include "skin/SkinMessages.h"

#include <QApplication>
#include <QMessageBox>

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
    QMessageBox::information(parent, QApplication::applicationName(), text, QMessageBox::Ok);
}

}  // namespace varnel::skin
