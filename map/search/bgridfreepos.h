#pragma once
// Free positions on the building grid: whether a point's cell holds no blocking building, and the
// nearest such point in a spiral of cells around a wanted one.

#include "map/search/mappoint.h"
#include "objects/records/object.h"

#include <cstdint>

namespace zq {

// The answer of a search that found nothing (both coordinates).
inline constexpr int32_t kNoFreePos = kNoMapCoord;
// Spiral offsets tried around the wanted point (of the 2048 the table holds).
inline constexpr int32_t kFreePosSpiral = 256;
// Candidates must lie strictly more than this far inside every map edge.
inline constexpr int32_t kFreePosMapMargin = 64;
// The object type that occupies the building grid without blocking it.
inline constexpr int16_t kNonBlockingBuildType = 343;

// The local record a building-grid value names: the main-pool record, on a client the record the
// host's number maps to; null for a free cell or a number that maps to none.
_OBJECT* bgridCellObject(int16_t number);
// Whether the building-grid cell of (x, y) is free or held by an object of the non-blocking type
// (on a client the cell's host number is mapped to the local object first).
bool do_bgrid_isFree(int32_t x, int32_t y);
// (x, y) when its cell is free, else the first free point of 256 spiral cell offsets that lies
// strictly inside the map (g_mapPixelSize) with a 64-unit margin; (kNoFreePos, kNoFreePos) when
// none is or (x, y) lies outside the map.
void do_bgrid_findFreePos(int32_t x, int32_t y, int32_t& outX, int32_t& outY);

}  // namespace zq
