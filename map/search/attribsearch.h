#pragma once
// Searches on the running level's attribute grid (16 x 16 map units a cell): a free 5 x 5 block of
// cells near a point, and the first cell along a line that has a bit of a mask.

#include "map/search/mappoint.h"

#include <cstdint>

namespace zq {

// Side of the block do_map_findFreeBlock looks for, in attribute cells.
inline constexpr int32_t kFreeBlockCells = 5;
// The bit of an attribute cell that blocks the block search.
inline constexpr uint32_t kAttribBlockedBit = 0x80000000u;

// The 16-unit-aligned centre of a free 5 x 5 block of attribute cells (no cell with bit 31) near
// (x, y): the block around the point's own cell when it is clear, else the first clear block of
// the spiral in steps of 5 cells that keeps 4 cells inside the grid; the point's own cell when no
// block is clear or no grid is installed.
MapPoint do_map_findFreeBlock(int32_t x, int32_t y);
// The centre of the first attribute cell along the line from (x1, y1) to (x2, y2) whose value has
// a bit of the mask (cells outside the grid read the grid's outside value); none when there is no
// such cell or no grid is installed.
MapPoint do_map_checkLine(uint32_t mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace zq
