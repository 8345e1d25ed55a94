#pragma once
// The debug view of a path-sector grid: every node on the screen as a 6 x 6 rectangle with a line
// to each linked node, in map coordinates minus the screen origin.

#include "movement/pathsectors.h"

#include <cstdint>

namespace zq {

class IPathDebugCanvas {
public:
    virtual ~IPathDebugCanvas() = default;
    virtual void rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
    virtual void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) = 0;
};

// The screen is the map rectangle from (screenX, screenY), w x h map units.
void drawPathSectorsDebug(const CPathSectors& sectors, int32_t screenX, int32_t screenY, int32_t w, int32_t h,
                          IPathDebugCanvas& canvas);

}  // namespace zq
