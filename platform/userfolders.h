#pragma once
// The user's folders of the XDG base-directory rules.

#include <string>

namespace zq::platform {

// The name of the game's folder inside the user's folders.
inline constexpr const char* kGameFolderName = "Brimel";

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty without either.
std::string userConfigHome();

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty without either.
std::string userDataHome();

}  // namespace zq::platform
