#pragma once
// The program's list of save games: the "*.sg" files of the "savegames" folder, newest first.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct SaveGameEntry {
    std::string path;        // "savegames\name.sg"
    uint64_t lastWrite = 0;  // Windows file time
};

// Scans the save-game folder into the list (read once at start-up).
void sm_listSaveGames();
const std::vector<SaveGameEntry>& sm_getSaveGames();

}  // namespace zq
