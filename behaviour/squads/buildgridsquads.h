#pragma once
// The squad answers of the building-grid neighbour update: whether a squad stands idle, its centre
// and extents, and its order to step aside from a building just placed.

namespace zq {

// Installs the squad code's answers for the building-grid neighbour update.
void InstallBuildGridSquads();

}  // namespace zq
