#pragma once
// The developer display of min-tile attribute words: icons of the sprite list "GUI_Leic" drawn
// over each 16 x 16 cell of an attribute grid.

#include <cstdint>

namespace zq {

class CGfxEngine;

// The cell size of the attribute grid on screen at scale 1.
inline constexpr int32_t kMinTileAttribCell = 16;

// Draws the icons of a grid of attribute words (row after row, columns words a row) with its
// top-left corner at (x, y) on the program's engine. Scale 1 draws the icons as they are; any
// other scale stretches each over its scaled cell. A missing "GUI_Leic", no columns or no rows
// draw nothing.
void DrawMinTileAttribIcons(const uint32_t* grid, int32_t columns, int32_t rows, int32_t x, int32_t y, float scale);
// The same on a given engine.
void DrawMinTileAttribIcons(CGfxEngine& engine, const uint32_t* grid, int32_t columns, int32_t rows, int32_t x,
                            int32_t y, float scale);

// Forgets the resolved "GUI_Leic" list, so that the next call looks it up again.
void MinTileAttribIconsReset();

}  // namespace zq
