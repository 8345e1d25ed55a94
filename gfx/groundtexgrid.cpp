// Invalidating the ground texture grid: its cells go back onto the changed-cell list.
#include "gfx/groundtexgrid.h"

#include "gfx/mapdisplay.h"

#include <cstdint>

namespace zq {

void groundTex_invalidateAll(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight)
{
    // The extra column takes in the cell cut by an unaligned scroll position: 800 pixels at x =
    // 100 give 26 columns, 3 to 28. Negative sizes and positions count as 0.
    const int32_t columns = (screenWidth < 0 ? 0 : screenWidth) / kGroundCellSize + 1;
    const int32_t rows = (screenHeight < 0 ? 0 : screenHeight) / kGroundCellSize + 1;
    const int32_t left = (x < 0 ? 0 : x) / kGroundCellSize;
    const int32_t top = (y < 0 ? 0 : y) / kGroundCellSize;
    CMapDisplay& display = mapDisplay();
    // Cells beyond INT16_MAX are left out because the narrowing casts below would change their
    // numbers.
    for (int32_t row = top; row < top + rows && row <= INT16_MAX; ++row) {
        for (int32_t column = left; column < left + columns && column <= INT16_MAX; ++column)
            display.addChangedCell(int16_t(column), int16_t(row));
    }
}

}  // namespace zq
