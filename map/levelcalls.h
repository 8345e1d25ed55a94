#pragma once
// Starting, restarting, loading and saving levels as the game-control commands ask for them, and
// the current map's size. Levels are not part of this build yet: each call is logged.

#include <cstdint>

namespace zq {

// The current map's size in pixels; 0 × 0 while no map is loaded.
struct MapPixelSize {
    int32_t width = 0;
    int32_t height = 0;
};
extern MapPixelSize g_mapPixelSize;

// Loads the level and starts it for the local party.
void sm_startMap(const char* levelFile, const char* mapName, int16_t party);
void sm_restartMap(int32_t value);
void sm_loadGame(const char* saveFile);
void sm_saveGame(const char* saveFile, const char* description);

}  // namespace zq
