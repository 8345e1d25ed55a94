#pragma once
// The user's folders of the XDG base-directory rules, and the write root: where the files the game
// writes (logs, the crash log, settings writes, save games, screenshots) go.

#include <string>
#include <string_view>

namespace zq::platform {

// The name of the game's folder inside the user's folders.
inline constexpr const char* kGameFolderName = "Brimel";

// The environment variable that makes the game folder the write root when it is set to "1".
inline constexpr const char* kPortableVariable = "BRIMEL_PORTABLE";

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty without either.
std::string userConfigHome();

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty without either.
std::string userDataHome();

// Portable mode: the game folder itself is the write root. Set by the command line; also on when
// the environment variable above is "1".
void setPortableMode(bool portable);
bool isPortableMode();

// The folder that files the game writes go to (a Linux path): the working directory in portable
// mode, else the game's folder in the user data home. Falls back to the working directory when
// the environment names no data home.
std::string writeRoot();

// The Linux path a game path that the game writes (relative, as "log.txt" or "Save\x.sav") has
// below the write root; its parent folders are created. Empty when the path is refused (absolute
// or leaving the root) or the folders cannot be made.
std::string writePath(std::string_view gamePath);

}  // namespace zq::platform
