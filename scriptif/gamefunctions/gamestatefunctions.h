#pragma once
// The script functions around a match: display mode, mouse and scrolling settings, the saved-game
// list with saving, loading and deleting, the mod list, the map clock and the game tick, further
// script files run beside the game script, and the local date and time.

#include "zqscript_lib/script.h"

#include <cstdint>

namespace zq {

// The game-control commands posted for a load and a save.
inline constexpr int32_t kLoadGameCommand = 10;
inline constexpr int32_t kSaveGameCommand = 37;
// The version text of saves whose name is shown as it stands.
inline constexpr const char* kCurrentSaveVersion = "1.09.8";
// The first name game::getNextAvailableSaveFilename tries, and the form of its further names.
inline constexpr const char* kSaveNameFormat = "savegames/save%03d.sg";

// The callback of a game-state function by its script name; null for other names.
ScriptCommandCallback GameStateFunction(const char* name);

// The mod list of mods::enumerate (the folder names below "custom\mods" holding a "mod.script").
int32_t ModCount();
const char* ModName(int32_t index);

}  // namespace zq
