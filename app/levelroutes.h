#pragma once
// The path-finding grids and the route server of the running level: built from the level's cell
// attribute grid at a level start, dropped when the game is left.

namespace zq {

// Prepaths the program's grids on the installed attribute grid and gives them to the route
// server; without a grid (or on a level too small for routes) the route server has no level.
void StartLevelRoutes(const char* levelName);
// The route server forgets its steps and the level; the grids are freed.
void ReleaseLevelRoutes();

}  // namespace zq
