#pragma once
// The 32-bit cell attribute grid of the running level (one cell per 16 x 16 map units; a cell with
// the top bit set blocks), as the level start installs it for the behaviour code. Tests install
// their own.

#include "zqgen_lib/memrectbuffer.h"

namespace zq {

// Null before a level is loaded.
CMemRectBuffer* currentAttributeGrid();
void setCurrentAttributeGrid(CMemRectBuffer* grid);

}  // namespace zq
