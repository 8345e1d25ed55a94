#pragma once
// The program's list of save games for the load menu: one entry per readable "*.sg" file of the
// "savegames" folder (the write root's, then the game folder's), newest first.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct SaveGameEntry {
    std::string path;      // "savegames\name.sg"
    std::string level;     // the level name of the header
    std::string name;      // the save name
    std::string date;      // "%d/%02d/%02d %02d:%02d": year, month, day, hour, minute
    std::string playTime;  // "%dh %02dm" from the saved game tick
    std::string version;   // "1.01" when the header has none
};

// Empties the list and reads every save's header; damaged headers and files without "[info]" are
// left out. Sorted by the date text, latest first; saves of the same minute by file name.
void sm_listSaveGames();
// Reads one file's header into the list; false (nothing added) when it is missing or damaged.
bool sm_readSaveInfo(const char* path);
const std::vector<SaveGameEntry>& sm_getSaveGames();

// Whether a save file name stays a plain name in the save folder: "savegames\" (or
// "savegames/": '/' reads as '\'), then a name of letters, digits, '_' and '-' with an optional
// extension.
bool sm_isSafeSaveFile(const char* file);

// The play time of a game tick (2000 units a second): "%dh %02dm".
std::string sm_playTimeText(int32_t tick);

}  // namespace zq
