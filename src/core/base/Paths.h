#pragma once

#include <filesystem>

namespace varnel {

// $XDG_CONFIG_HOME/Varnel, where Varnel.ini lives.
std::filesystem::path configFolder();

// The settings file: configFolder() / "Varnel.ini".
std::filesystem::path settingsFilePath();

// $XDG_STATE_HOME/Varnel (~/.local/state/Varnel), where what the program
// keeps between runs lives (the job list).
std::filesystem::path stateFolder();

// $XDG_CACHE_HOME/Varnel/temp/, the working folder for rendered sound tracks.
std::filesystem::path tempFolder();

// The user's music folder: `xdg-user-dir MUSIC`, else ~/Music.
std::filesystem::path musicFolder();

std::filesystem::path homeFolder();

// The folder of the program's own data (the skin, the help page, themes):
// $VARNEL_DATA_DIR when set; else share/varnel beside the installed program
// (<prefix>/bin/../share/varnel); else the build tree's share/varnel when the
// program runs from the build tree. Empty when none exists.
std::filesystem::path dataFolder();

}  // namespace varnel
