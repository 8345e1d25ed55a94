// Free positions on the building grid.
#include "map/search/bgridfreepos.h"

#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsglayer.h"
#include "map/buildgrid/buildinggrid.h"
#include "map/level/levelcalls.h"
#include "objects/messages/objectmessages.h"
#include "objects/world/mainpool.h"
#include "zqgen_lib/geometry/geometry.h"

namespace zq {

namespace {

bool insideMap(int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < g_mapPixelSize.width && y < g_mapPixelSize.height;
}

// Both bounds are strict: for an extent of 1024, 64 and 960 fail while 65 and 959 pass.
bool insideMargin(float value, int32_t extent)
{
    return value > float(kFreePosMapMargin) && value < float(extent - kFreePosMapMargin);
}

}  // namespace

_OBJECT* bgridCellObject(int16_t number)
{
    IObjectMessages* messages = objectMessages();
    // Negative values skip the mapping. A client without a message layer gets -1 here and so a
    // null answer.
    if (number >= 0 && messages->isClient()) {
        CNetMsgLayer* layer = messages->messageLayer();
        number = layer ? layer->dispatcher().mappedObject(number) : int16_t(-1);
    }
    return number >= 0 ? getMainPoolObject(number) : nullptr;
}

bool do_bgrid_isFree(int32_t x, int32_t y)
{
    const int16_t number = buildingGrid().cellAt(x, y);
    if (number == kBuildGridFree)
        return true;
    const _OBJECT* object = bgridCellObject(number);
    // A number that leads to no record counts as occupied, as does a record with a negative
    // lUniqueId.
    return object && object->lUniqueId >= 0 && object->sGroup == kNonBlockingBuildType;
}

void do_bgrid_findFreePos(int32_t x, int32_t y, int32_t& outX, int32_t& outY)
{
    outX = outY = kNoFreePos;
    if (!insideMap(x, y))
        return;
    // The wanted point itself only has to lie inside the map; the margin applies to the spiral
    // candidates alone.
    if (do_bgrid_isFree(x, y)) {
        outX = x;
        outY = y;
        return;
    }
    const CBuildingGrid& grid = buildingGrid();
    // Offsets are tried in table order and the first free one wins. They count whole cells, so a
    // candidate keeps the point's position within its cell: with cells 16 wide, x = 100 and offset
    // -1 give 84. If all fail, the outputs keep kNoFreePos.
    for (int32_t i = 0; i < kFreePosSpiral; ++i) {
        const int16_t* offset = getSpiralOffsets(i);
        const float cx = float(x) + float(offset[0] * grid.cellWidth);
        const float cy = float(y) + float(offset[1] * grid.cellHeight);
        if (!insideMargin(cx, g_mapPixelSize.width) || !insideMargin(cy, g_mapPixelSize.height))
            continue;
        if (do_bgrid_isFree(int32_t(cx), int32_t(cy))) {
            outX = int32_t(cx);
            outY = int32_t(cy);
            return;
        }
    }
}

}  // namespace zq
