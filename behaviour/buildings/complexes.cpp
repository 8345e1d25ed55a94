// Building-complex geometry asked by the object store and the complex builder (first form: no
// offset, diamond size 1, control points at the origin, no placed variants) and the build-effect
// step (logged).
#include "behaviour/buildings/complexes.h"

#include "map/buildgrid/buildinggrid.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/geometry/geometry.h"

namespace zq {

void getComplexSnapOffset(int32_t, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
}

int32_t getComplexDiamondSize(int32_t)
{
    return 1;
}

void complexSnapPosition(int32_t type, int32_t x, int32_t y, int32_t& sx, int32_t& sy)
{
    const CBuildingGrid& grid = buildingGrid();
    const int32_t* snapped = snapToCellEdgeMid(2 * grid.cellWidth, 2 * grid.cellHeight, x, y);
    int32_t ox = 0, oy = 0;
    getComplexSnapOffset(type, ox, oy);
    sx = snapped[0] + ox;
    sy = snapped[1] + oy;
}

void complexGetControlPoint(int32_t, int32_t, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
}

CTileGroup* complexVariantAt(const CTileGroup&, int32_t, int32_t)
{
    return nullptr;
}

void do_obj_addBuildEffect(_OBJECT* object, int16_t value, bool flag)
{
    if (object)
        dbgLog("(call) addBuildEffect %d %d %d\n", int(object->sObjNr), int(value), flag ? 1 : 0);
}

}  // namespace zq
