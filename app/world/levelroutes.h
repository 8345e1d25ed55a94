#pragma once
// The path-finding grids and the route server of the running level: built from the level's cell
// attribute grid at a level start, dropped when the game is left.

#include <cstdint>

namespace zq {

// Prepaths the program's grids on the installed attribute grid and gives them to the route
// server; without a grid (or on a level too small for routes) the route server has no level.
void StartLevelRoutes(const char* levelName);
// The level's route map and cost map of columns x rows 16-pixel cells, made anew on every machine
// (a client too, which prepaths nothing).
void CreateLevelRouteMaps(int32_t columns, int32_t rows);
// The route server forgets its steps and the level; the grids are freed.
void ReleaseLevelRoutes();

}  // namespace zq
