// The running level's cell attribute grid, owned by the shell.
#include "app/world/levelattributegrid.h"

#include "map/level/currentlevel.h"
#include "zqgen_lib/geometry/memrectbuffer.h"

namespace zq {

namespace {

// Keeps one static attribute grid and lends its address to the level code as the current grid;
// creating a new one always releases the old one first.
constexpr int32_t kPixelsPerCell = 16;

CMemRectBuffer& levelAttributes()
{
    static CMemRectBuffer grid;
    return grid;
}

}  // namespace

void CreateLevelAttributeGrid(int32_t mapWidth, int32_t mapHeight)
{
    ReleaseLevelAttributeGrid();
    // Whole cells only: 1000 pixels give 62 columns, and 15 give 0, which leaves no grid
    // installed.
    const int32_t columns = mapWidth / kPixelsPerCell;
    const int32_t rows = mapHeight / kPixelsPerCell;
    if (columns <= 0 || rows <= 0)
        return;
    levelAttributes().create32(columns, rows);
    // The last two coordinates are inclusive, hence the - 1.
    levelAttributes().fillRect(0, 0, columns - 1, rows - 1, 0);
    setCurrentAttributeGrid(&levelAttributes());
}

void ReleaseLevelAttributeGrid()
{
    // Uninstalled before the reset, so nobody reaches the grid through the current-level pointer
    // once its cells are gone.
    setCurrentAttributeGrid(nullptr);
    levelAttributes().reset();
}

}  // namespace zq
