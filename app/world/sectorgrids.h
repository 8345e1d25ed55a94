#pragma once
// Creating the object store's sector grids for a map: cells of 256 by 256 map units, nine party
// grids and the transmitter, shield, opsid, probe and last-position opsid grids.

#include "objects/world/sectors.h"

#include <cstdint>
#include <memory>

namespace zq {

class CObjectWorld;

// Cell factories: a new cell at (column, row), null when memory runs out.
std::unique_ptr<CSector> NewObjectSector(int32_t column, int32_t row);
std::unique_ptr<CSector> NewOpsIdSector(int32_t column, int32_t row);

// Replaces every grid of the world with (width / 256 + 1) x (height / 256 + 1) cells. A width or
// height of 0 or less leaves every grid empty.
void CreateSectorGrids(CObjectWorld& world, int32_t mapWidth, int32_t mapHeight);
// ... of the game's object world.
void CreateSectorGrids(int32_t mapWidth, int32_t mapHeight);

}  // namespace zq
