#pragma once
// The minimap image of the level data: each pixel takes the average colours of the min-tiles at its
// 32-pixel cell, blended from the bottom layer up, written as 1-5-5-5 with the top bit set.

#include <cstdint>

namespace zq {

class CLevelData;
class CMemRectBuffer;

// Renders the cells [firstColumn, firstColumn + columns) x [firstRow, firstRow + rows) into the
// target (16-bit pixels) at scale target pixels per map pixel; layers with an effect other than
// kind 3 and min-tiles with the empty code are left out. Without rawColour the saturation is cut
// to a fifth.
void renderMiniMapImage(CLevelData& level, CMemRectBuffer& target, int32_t firstColumn, int32_t firstRow,
                        int32_t columns, int32_t rows, float scale, bool rawColour);

// The colour of one cell before the pixel conversion (A-R-G-B).
uint32_t miniMapCellColour(CLevelData& level, int32_t column, int32_t row, bool rawColour);

}  // namespace zq
