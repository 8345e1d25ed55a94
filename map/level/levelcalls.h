#pragma once
// Starting and restarting levels as the game-control commands ask for them, and
// the current map's size (saving and loading: map/savegame/savegame.h).

#include <cstdint>

namespace zq {

// The current map's size in pixels; 0 × 0 while no map is loaded.
struct MapPixelSize {
    int32_t width = 0;
    int32_t height = 0;
};
extern MapPixelSize g_mapPixelSize;
// The current map's size in tiles; 0 × 0 while no map is loaded.
struct MapTileSize {
    int32_t width = 0;
    int32_t height = 0;
};
extern MapTileSize g_mapSize;

// The size of the empty level that starts until levels are loaded: 64 x 64 tiles of 32 pixels.
inline constexpr int32_t kEmptyLevelTiles = 64;
inline constexpr int32_t kEmptyLevelTilePixels = 32;

// What the shell does when a level starts (clock, object pools, game script, game state); false
// when the level did not start. Installed at start-up.
using LevelStartSteps = bool (*)(const char* levelFile, const char* mapName, int16_t party);
void setLevelStartSteps(LevelStartSteps steps);
// What the shell does when a script restarts the current map; installed at start-up.
using LevelRestartSteps = void (*)(int32_t value);
void setLevelRestartSteps(LevelRestartSteps steps);

// Loads the level and starts it for the local party. Until levels are loaded it starts an empty
// level with the shell's steps. False when the shell's steps answer that the level did not start.
bool sm_startMap(const char* levelFile, const char* mapName, int16_t party);
// Restarts the current map in place (the delayed events are dropped first); the value is the
// game-control command's.
void sm_restartMap(int32_t value);

}  // namespace zq
