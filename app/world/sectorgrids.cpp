// Creating the object store's sector grids for a map.
#include "app/world/sectorgrids.h"

#include "objects/world/objectworld.h"

#include <new>

namespace zq {

// Sizes the object world's sector grids from the map and fills them through two cell factories,
// one for object sectors and one for opsid sectors. The grids share one column count and one row
// count.
std::unique_ptr<CSector> NewObjectSector(int32_t column, int32_t row)
{
    return std::unique_ptr<CSector>(new (std::nothrow) CObjectSector(column, row));
}

std::unique_ptr<CSector> NewOpsIdSector(int32_t column, int32_t row)
{
    return std::unique_ptr<CSector>(new (std::nothrow) COpsIdSector(column, row));
}

void CreateSectorGrids(CObjectWorld& world, int32_t mapWidth, int32_t mapHeight)
{
    if (mapWidth <= 0 || mapHeight <= 0) {
        world.clearSectorGrids();
        return;
    }
    // The extra cell keeps a coordinate equal to the map width inside the grid: a width of 512
    // gives 512 / 256 + 1 = 3 columns, and x = 512 falls in column 2.
    const int32_t columns = mapWidth / kSectorCellSize + 1;
    const int32_t rows = mapHeight / kSectorCellSize + 1;
    // create() takes rows before columns, the reverse of the factories' order.
    for (CPartyObjectSectors& grid : world.psectors)
        grid.create(rows, columns, NewObjectSector);
    world.tsectors.create(rows, columns, NewObjectSector);
    world.ssectors.create(rows, columns, NewObjectSector);
    world.osectors.create(rows, columns, NewOpsIdSector);
    world.pbsectors.create(rows, columns, NewObjectSector);
    world.osectorsLastPos.create(rows, columns, NewOpsIdSector);
}

void CreateSectorGrids(int32_t mapWidth, int32_t mapHeight)
{
    CreateSectorGrids(objectWorld(), mapWidth, mapHeight);
}

}  // namespace zq
