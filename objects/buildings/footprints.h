#pragma once
// Footprints on the running level's attribute grid (16 x 16 map units a cell, buildings stamp
// their object number + 1 in bits 0..13): testing a footprint for given bits and searching a
// spiral around a spot for a free footprint of the same region.

#include "objects/records/object.h"

#include <cstdint>
#include <optional>

namespace zq {

// The bits the placement searches treat as blocked (the map border answers them too).
inline constexpr uint32_t kFootprintBlockingMask = 0x90000000u;
// The region code of a cell: a free spot must have the start cell's.
inline constexpr uint32_t kFootprintRegionMask = 0x1800000u;
// The object number + 1 of the footprint covering a cell.
inline constexpr uint32_t kFootprintObjectMask = 0x3FFFu;
// Rings of the spot search.
inline constexpr int32_t kFootprintSearchRings = 100;

struct FootprintHit {
    _OBJECT* object = nullptr;  // the main-pool object last seen in the footprint, or null
    uint32_t bits = 0;          // the OR of the tested bits found
    int32_t column = -1;        // the last cell with tested bits (-1 none)
    int32_t row = -1;
};

// Tests the footprint of width x height cells whose centre cell is (column, row): its first cell
// is (column - width / 2, row - height / 2). With an object and column -1 the object's own
// footprint at its own position. No answer for an empty footprint, no grid, or when the
// footprint holds neither an object nor a tested bit; a footprint reaching past the grid's edge
// answers the blocking bits without object or cell.
std::optional<FootprintHit> testFootprint(const _OBJECT* object, uint32_t mask, int32_t column, int32_t row,
                                          int32_t width, int32_t height);

// Searches the spiral of 100 rings that starts at (column, row) for a spot whose footprint has no
// blocking bit and whose cell has the start cell's region code: 0 with the spot in column and
// row, -1 when there is none (column and row are left where the spiral ended). With an object the
// width and height are its footprint words.
int32_t findFreeFootprintSpot(const _OBJECT* object, int32_t& column, int32_t& row, int32_t width, int32_t height);

}  // namespace zq
