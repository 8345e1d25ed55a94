#pragma once
// The running level's cell attribute grid as the shell owns it: made for the map at a level start
// and installed for the behaviour code (pushes, presence on the map), dropped when the game is
// left. Until the ground is loaded with the level, every cell is clear.

#include <cstdint>

namespace zq {

// Replaces the grid by one of (mapWidth / 16) x (mapHeight / 16) clear cells (map sizes in pixels)
// and installs it as the current level's; a map smaller than one cell installs none.
void CreateLevelAttributeGrid(int32_t mapWidth, int32_t mapHeight);
// Uninstalls the grid and frees it.
void ReleaseLevelAttributeGrid();

}  // namespace zq
