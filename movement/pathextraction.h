#pragma once
// Path extraction: follows the distance field from a goal cell down to the start cell and writes
// the turning points (goal first) into the route map's point array.

#include "movement/routemap.h"

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int32_t kMaxTurningPoints = 1022;

struct _pathstep {
    int8_t dx;
    int8_t dy;
    float weight;
    // Cells that must be reached too, as (dx, dy) pairs; count entries used.
    int8_t required[4][2];
    int8_t requiredCount;
};

// The 16 extraction directions in index order and the opposite of each index.
extern const _pathstep kPathSteps[16];
int32_t oppositePathStep(int32_t index);

// Extracts with route.directions (4, 8 or 16) from the goal cell; false when no candidate
// qualifies, more than 1022 turning points would be recorded, or the walk would leave the grid.
// cells, when given, receives every recorded cell index for the debug view.
bool extractPath(CRouteMap& route, int32_t goalX, int32_t goalY, std::vector<int32_t>* cells = nullptr);

}  // namespace zq
