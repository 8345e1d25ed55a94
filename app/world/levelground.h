#pragma once
// The running level's ground as the level start loads it: the tile sets, the level data with its
// grids, the tile action data and the building grid. One instance lives for the program.

#include "map/level/tileactiondata.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class CGfxEngine;
class CLevelMap;
class CMemRectBuffer;
class IGfxLevelSource;

// Loads "Levels\<level>" (path below "Levels" without extension): size, tile action data and tile
// sets; then rebuilds the tiles. False when one of the level's files is missing, cut short, damaged
// or not of its format: problem (when given) then names the file and what is wrong, and no ground
// is installed (the level start stops).
bool LoadLevelGround(const char* level, std::string* problem = nullptr);
// The level load's 4444 steps over every loaded min-tile set: the conversion of the 1-bit-alpha
// min-tiles when the setting is 1, the check of the 4444 ones when it is not 0.
void ConvertMinTilesTo4444(int32_t setting);
void CheckMinTiles4444(int32_t setting);
// The loaded ground's min-tiles that carry every one of the flags (MINTILE_1555, MINTILE_4444, …).
int32_t CountLevelGroundMinTiles(uint16_t flags);
// The loaded ground's tile sets (kept by a level load of the same tile sets).
CLevelMap& LevelGroundMap();
// Frees the loaded ground: its tile sets, level data and tile action data (leaving the game).
void ReleaseLevelGround();
// Replays the tile placements into fresh layers (a restart of the same map).
void RebuildLevelGround();
// Copies the loaded ground's cell attributes (walls, water, …) into the level's installed attribute
// grid, which the level start has just made of the map's size.
void CopyLevelGroundAttributes();
// The loaded map's size in pixels (0 x 0 before a level is loaded).
int32_t LevelGroundWidth();
int32_t LevelGroundHeight();
// Whether the level uses the tile set of that file name.
bool LevelGroundUsesTileSet(const char* fileName);
// Renders the ground's tile colours over all its 32-pixel cells into the minimap image (16-bit
// pixels) at that many image pixels per map pixel; nothing before a level is loaded.
void RenderLevelGroundMiniMap(CMemRectBuffer& image, float scale);
// Places the ground's min-tiles that no cache holds yet into the engine's min-tile caches, row by
// row, each cell's layers bottom up to its first empty layer; stops when no cache has room left.
// Answers the number cached.
int32_t PrecacheLevelGroundMinTiles(CGfxEngine& gfx);
// The push circles of the placed tiles; radius -1 separates the tiles' groups.
std::vector<_TILEPUSHCIRCLE> LevelGroundPushCircles();
// The loaded ground as the map drawing reads it; null before a level is loaded.
IGfxLevelSource* LevelGroundDrawSource();

}  // namespace zq
