#pragma once

#include "skin/ThemeElements.h"
#include "theme/ThemeFile.h"

namespace varnel::skin {

// Every element of a built-in style under its key, images as PNG files: what
// a theme file needs to look exactly like that style. A start for one's own.
theme::ThemeData exportStyle(TkalUIStyle style);

}  // namespace varnel::skin
