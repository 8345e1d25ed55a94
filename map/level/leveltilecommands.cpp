// CLevelTileCommands: tile commands carried out on the level data, the building grid and, through
// the installed object commands, the buildings.
#include "map/level/leveltilecommands.h"

#include "map/buildgrid/buildinggrid.h"
#include "map/level/leveldata.h"
#include "map/tilegroups/tilegroup.h"

namespace zq {

namespace {

// Carries out tile commands on a running level: group commands change the ground, grid commands
// mark building cells, and object commands go to an installed handler. After a group was placed,
// toggled or removed, an installed callback redraws that part of the minimap. Handler, callback,
// current instance and removal request are globals shared by all instances, and the pointers among
// them are not owned. Owner and offsets come from the public context, which has to be set before a
// command runs.
ITileObjectCommands* g_objectCommands = nullptr;
TileCommandMinimapRefresh g_minimapRefresh = nullptr;
TileCommandRequest g_request;
CLevelTileCommands* g_current = nullptr;

}  // namespace

void setTileObjectCommands(ITileObjectCommands* commands)
{
    g_objectCommands = commands;
}

void setTileCommandMinimapRefresh(TileCommandMinimapRefresh refresh)
{
    g_minimapRefresh = refresh;
}

TileCommandMinimapRefresh tileCommandMinimapRefresh()
{
    return g_minimapRefresh;
}

const TileCommandRequest& tileCommandRequest()
{
    return g_request;
}

void setTileCommandRequest(const TileCommandRequest& request)
{
    g_request = request;
}

CLevelTileCommands* currentTileCommands()
{
    return g_current;
}

void setCurrentTileCommands(CLevelTileCommands* commands)
{
    g_current = commands;
}

void CLevelTileCommands::placeGroup(const TileCommandCall& call, bool toggle)
{
    // Tile set and override effect are state of the level, so both are set before the group is
    // placed or toggled.
    m_level.setCurrentTileSet(call.value);
    m_level.setOverrideEffect(int16_t(call.overrideEffect));
    if (toggle)
        m_level.toggleTileGroup(*call.group, call.cellX, call.cellY, nullptr, false);
    else
        m_level.setTileGroup(*call.group, call.cellX, call.cellY, nullptr, false);
    // The override is taken back, or it would stay set for whatever is placed next; the tile set
    // stays selected.
    m_level.setOverrideEffect(int16_t(kTileEffectNone));
}

void CLevelTileCommands::refreshMinimap(const TileCommandCall& call)
{
    if (!g_minimapRefresh || !call.group)
        return;
    _rect bounds;
    call.group->getBounds(bounds, true, true);
    if (bounds.x1 <= bounds.x0 || bounds.y1 <= bounds.y0)
        return;
    // Rounds up to whole cells: a width of 32 gives (32 + 31) / 32 = 1 column, a width of 33 gives
    // 2.
    const int32_t columns = (bounds.x1 - bounds.x0 + 31) / 32;
    const int32_t rows = (bounds.y1 - bounds.y0 + 31) / 32;
    g_minimapRefresh(call.cellX, call.cellY, columns, rows);
}

void CLevelTileCommands::runTileCommand(const TileCommandCall& call)
{
    switch (call.command) {
    case TILECMD_INSERTGROUP:
    case TILECMD_INSERTGROUPBUILD:
    case TILECMD_INSERTTHISGROUP:
    case TILECMD_INSERTGROUPCUSTOMCOLOR:
        placeGroup(call, false);
        refreshMinimap(call);
        break;
    case TILECMD_INVERTGROUP:
    case TILECMD_INVERTGROUPCUSTOMCOLOR:
        placeGroup(call, true);
        refreshMinimap(call);
        break;
    case TILECMD_INSERTINTOBUILDGRID:
        // Passes the owner first and the free value last; the delete command makes the same call
        // with the two exchanged.
        m_grid.markTiles(*call.group, context.owner, context.offsetX, context.offsetY, kBuildGridFree);
        break;
    case TILECMD_DELETEFROMBUILDGRID:
        m_grid.markTiles(*call.group, kBuildGridFree, context.offsetX, context.offsetY, context.owner);
        break;
    case TILECMD_ADDOBJECTS:
        if (g_objectCommands && call.group) {
            _rect bounds;
            call.group->getBounds(bounds, true, true);
            g_objectCommands->addObjects(call, bounds.x0 + context.offsetX, bounds.y0 + context.offsetY);
        }
        break;
    case TILECMD_FADEOUTGROUP:
        if (g_objectCommands && call.group) {
            _rect bounds;
            call.group->getBounds(bounds, true, true);
            g_objectCommands->fadeOutGroup(call, bounds.x0 + context.offsetX, bounds.y0 + context.offsetY);
        }
        break;
    case TILECMD_REMOVEGROUP:
        // One request at a time: a handler that runs another REMOVEGROUP leaves it to the outer one.
        if (g_objectCommands && call.group && g_request.mode == 0) {
            // The request is installed before the owner runs, so that its handler can read it
            // through tileCommandRequest. Cells become map points here: cell 10 is point 320.
            g_request = TileCommandRequest{kTileRequestRemoveGroup, call.group, call.cellX * 32, call.cellY * 32,
                                           call.value};
            g_objectCommands->runOwner(context.owner);
            // Mode must return to 0, or every later REMOVEGROUP would be skipped by the test
            // above.
            g_request = TileCommandRequest{};
            refreshMinimap(call);
        }
        break;
    default:
        break;
    }
}

}  // namespace zq
