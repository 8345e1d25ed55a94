#pragma once
// The quick path check: whether a unit type can get from one map point to another at all, asked
// of the path-sector regions and their node flood rather than of the route search.

#include <cstdint>

namespace zq {

// 1 when a path leads from (x1, y1) to (x2, y2) for the type (the large units' sectors when value 0
// of its column 11 is above 1), 0 when none does or either point has no region nearby. Both points
// are cut to their 16-unit cells first.
int32_t do_path_fastCheck(int32_t type, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace zq
