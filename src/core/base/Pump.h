#pragma once

#include <functional>

namespace varnel {

// Processes pending user-interface work (window messages, a Stop request, the
// events of a rendering) between steps of a long task. The GUI hands in Qt's
// event processing; the command line and the tests hand in their own.
using Pump = std::function<void()>;

}  // namespace varnel
