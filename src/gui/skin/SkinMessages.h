#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace varnel::skin {

// How the library tells the user that a change was refused. A message box by
// default; programs and tests may route the texts elsewhere.
using MessageHandler = std::function<void(QWidget* parent, const QString& text)>;
void setMessageHandler(MessageHandler handler);
void showSkinMessage(QWidget* parent, const QString& text);

}  // namespace varnel::skin
