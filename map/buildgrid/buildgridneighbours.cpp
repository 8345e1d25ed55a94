// The building-grid neighbour update over the opsid grid.
#include "map/buildgrid/buildgridneighbours.h"

#include <algorithm>
#include <cmath>

#include "objects/records/typeprops.h"
#include "objects/world/objectworld.h"
#include "objects/world/sectors.h"

namespace zq {

namespace {

// Tells idle squads near a newly placed building to dodge it. The update walks the sector cells
// around the building, resolves each filed opsid to an object and measures the distance to its
// squad's centre. The squad answers come through an installed interface, and a default that calls
// no squad idle stands in when there is none.
constexpr int32_t kClearanceColumn = 441;
constexpr int32_t kSectorSize = 256;

IBuildGridSquads* g_installed = nullptr;

IBuildGridSquads& squads()
{
    static IBuildGridSquads none;
    return g_installed ? *g_installed : none;
}

void tellNeighbour(_OBJECT& object, int32_t x, int32_t y, int32_t clearance)
{
    IBuildGridSquads& s = squads();
    if (!s.isIdle(object))
        return;
    int32_t cx = 0, cy = 0;
    s.getCenter(object, cx, cy);
    const int32_t side = std::max(s.getWidth(object), s.getDepth(object));
    // Half the larger side plus the clearance: a squad of 60 by 40 with clearance 20 has a reach
    // of 50.
    const int16_t reach = int16_t(side / 2 + clearance);
    const double dx = double(cx - x), dy = double(cy - y);
    // The distance loses its fraction before the comparison, so 50.9 still counts as within 50.
    if (int32_t(std::sqrt(dx * dx + dy * dy)) <= reach)
        s.addDodgeBuildings(object);
}

}  // namespace

void setBuildGridSquads(IBuildGridSquads* squads)
{
    // Only the pointer is kept, so the object must outlive its use here or be replaced, with null
    // if need be.
    g_installed = squads;
}

void onCBuildGridInsert(_OBJECT& building)
{
    CObjectWorld& world = objectWorld();
    const int32_t x = int32_t(objectMapX(building)), y = int32_t(objectMapY(building));
    const int32_t clearance = typeLong(building.sGroup, kClearanceColumn, 0);
    for (int32_t dx = -2; dx <= 2; ++dx) {
        for (int32_t dy = -2; dy <= 2; ++dy) {
            auto* cell = static_cast<COpsIdSector*>(
                world.osectors.getCellAt((x + kSectorSize * dx) / kSectorSize, (y + kSectorSize * dy) / kSectorSize));
            if (!cell)
                continue;
            for (const _OPSIDENTRY& entry : cell->entries()) {
                // An entry whose opsid finds no object is passed over.
                if (_OBJECT* object = world.opsIds.find(entry.opsId))
                    tellNeighbour(*object, x, y, clearance);
            }
        }
    }
}

}  // namespace zq
