#pragma once
// The running level as the behaviour code sees it: its 32-bit cell attribute grid (one cell per
// 16 x 16 map units; a cell with the top bit set blocks) and its ground (the min-tile layers), as
// the level start installs them. Tests install their own.

#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

class CLevelData;

// Null before a level is loaded.
CMemRectBuffer* currentAttributeGrid();
void setCurrentAttributeGrid(CMemRectBuffer* grid);

// The level's ground; null before a level with ground is loaded.
CLevelData* currentLevelData();
void setCurrentLevelData(CLevelData* level);

}  // namespace zq
