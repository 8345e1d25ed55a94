// CLevelTileCommands: tile commands carried out on the level data and the building grid.
#include "map/level/leveltilecommands.h"

#include "map/buildgrid/buildinggrid.h"
#include "map/level/leveldata.h"
#include "map/tilegroups/tilegroup.h"

namespace zq {

void CLevelTileCommands::placeGroup(const TileCommandCall& call, bool toggle)
{
    m_level.setCurrentTileSet(call.value);
    m_level.setOverrideEffect(int16_t(call.overrideEffect));
    if (toggle)
        m_level.toggleTileGroup(*call.group, call.cellX, call.cellY, nullptr, false);
    else
        m_level.setTileGroup(*call.group, call.cellX, call.cellY, nullptr, false);
    m_level.setOverrideEffect(int16_t(kTileEffectNone));
}

void CLevelTileCommands::runTileCommand(const TileCommandCall& call)
{
    switch (call.command) {
    case TILECMD_INSERTGROUP:
    case TILECMD_INSERTGROUPBUILD:
    case TILECMD_INSERTTHISGROUP:
    case TILECMD_INSERTGROUPCUSTOMCOLOR:
        placeGroup(call, false);
        break;
    case TILECMD_INVERTGROUP:
    case TILECMD_INVERTGROUPCUSTOMCOLOR:
        placeGroup(call, true);
        break;
    case TILECMD_INSERTINTOBUILDGRID:
        m_grid.markTiles(*call.group, context.owner, context.offsetX, context.offsetY, kBuildGridFree);
        break;
    case TILECMD_DELETEFROMBUILDGRID:
        m_grid.markTiles(*call.group, kBuildGridFree, context.offsetX, context.offsetY, context.owner);
        break;
    default:
        break;
    }
}

}  // namespace zq
