// CBuildingGrid: the cells, the row search of reads, tile marking and the mirrored changes.
#include "map/buildgrid/buildinggrid.h"

#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgdispatcher.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgrecords.h"
#include "map/tilegroups/tilegroup.h"
#include "map/tiles/tile.h"
#include "objects/messages/objectmessages.h"
#include "zqgen_lib/geometry/geometry.h"

namespace zq {

namespace {

// Records which building holds each cell of the map and keeps clients in step with the host.
// Changes go through setAt, which on the host also sends a message; the receiving side applies it
// through the same setAt, where hostLayer gives null and nothing is sent on. Reads are either
// exact, with cellAt, or tolerant of gaps inside a building, with getAt. The free functions act on
// the installed grid or, without one, on a built-in grid.
constexpr int32_t kRowSearchSteps = 10;

CBuildingGrid* g_installed = nullptr;

// The host's message layer; null where nothing is sent.
CNetMsgLayer* hostLayer()
{
    IObjectMessages* messages = objectMessages();
    return messages->isHost() ? messages->messageLayer() : nullptr;
}

void onSetBuildGrid(NetMsgContext& ctx)
{
    NetMsg<NETMSG_SETBUILDGRID> msg;
    if (netmsgRead(ctx.msg, ctx.length, msg))
        buildingGrid().setAt(int16_t(msg.hostObjNr), msg.x, msg.y);
}

}  // namespace

void CBuildingGrid::create(int32_t mapWidth, int32_t mapHeight)
{
    // The extra cell gives a point on the far edge a place: a map 1024 wide with cells of 32 gets
    // 33 columns, and x 1024 falls in column 32.
    const int32_t w = mapWidth / cellWidth + 1, h = mapHeight / cellHeight + 1;
    m_cells.create16(w, h);
    // 0xFFFF turns into -1 when a cell is read as int16_t.
    m_cells.fillRect(0, 0, w - 1, h - 1, 0xFFFF);
}

int16_t CBuildingGrid::cell(int32_t column, int32_t row)
{
    // Outside the grid every cell is free: no building stands beyond the map.
    return m_cells.isInside(column, row) ? int16_t(m_cells.get(column, row)) : kBuildGridFree;
}

int16_t CBuildingGrid::cellAt(int32_t x, int32_t y)
{
    return cell(x / cellWidth, y / cellHeight);
}

void CBuildingGrid::setAt(int16_t value, int32_t x, int32_t y)
{
    // Sent before the bounds check, so each call on the host costs a message even if no cell
    // changes.
    if (CNetMsgLayer* layer = hostLayer())
        netmsgWrite(*layer, NetStream::Scheduled, NetMsg<NETMSG_SETBUILDGRID>{x, y, uint16_t(value)});
    const int32_t column = x / cellWidth, row = y / cellHeight;
    if (m_cells.isInside(column, row))
        m_cells.set(column, row, uint16_t(value));
}

int16_t CBuildingGrid::getAt(int32_t x, int32_t y)
{
    const int32_t* snapped = snapToCellEdgeMid(2 * cellWidth, 2 * cellHeight, x, y);
    const int32_t c = snapped[0] / cellWidth, r = snapped[1] / cellHeight;
    const int16_t here = cell(c, r);
    if (here != kBuildGridFree)
        return here;
    // Each side keeps the first building it meets going outwards, and equal values mean the point
    // lies in a gap of that building. With 7 at c - 1 and c + 3, left is 7 at step 1, right at
    // step 3, and 7 is returned.
    int16_t left = kBuildGridFree, right = kBuildGridFree;
    for (int32_t i = 0; i < kRowSearchSteps; ++i) {
        if (left == kBuildGridFree)
            left = cell(c - i, r);
        if (right == kBuildGridFree)
            right = cell(c + i, r);
        if (left != kBuildGridFree && left == right)
            return left;
    }
    // If the sides differ or one finds nothing within nine cells, the next cell to the left
    // decides, and it may be free.
    return cell(c - 1, r);
}

void CBuildingGrid::markTiles(const CTileGroup& group, int16_t value, int32_t dx, int32_t dy, int16_t only)
{
    for (const _TILE* tile : group.tiles) {
        const int32_t x = tile->x + (tile->width + 1) / 2 + dx, y = tile->y + (tile->height + 1) / 2 + dy;
        // A free value in only means no filter. Otherwise just the cells holding that value
        // change: with only 7, a cell held by 9 keeps its 9.
        if (only == kBuildGridFree || cellAt(x, y) == only)
            setAt(value, x, y);
    }
}

CBuildingGrid& buildingGrid()
{
    static CBuildingGrid program;
    return g_installed ? *g_installed : program;
}

void setBuildingGrid(CBuildingGrid* grid)
{
    // The grid is not copied or owned; null brings the built-in one back.
    g_installed = grid;
}

void bgridCreate(int32_t mapWidth, int32_t mapHeight)
{
    buildingGrid().create(mapWidth, mapHeight);
}

void bgridSetAt(int16_t value, int32_t x, int32_t y)
{
    buildingGrid().setAt(value, x, y);
}

int16_t bgridGetAt(int32_t x, int32_t y)
{
    return buildingGrid().getAt(x, y);
}

void bgridMarkTiles(const CTileGroup& group, int16_t value, int32_t dx, int32_t dy, int16_t only)
{
    buildingGrid().markTiles(group, value, dx, dy, only);
}

void RegisterBuildGridMessageActions(CNetMsgDispatcher& dispatcher)
{
    dispatcher.setAction(NetFamily::Client, NETMSG_SETBUILDGRID, &onSetBuildGrid);
}

}  // namespace zq
