// The map in the in-game frame: ground grid, objects with the overdraw, fog and the replay.
#include "app/view/mapdrawing.h"

#include "app/level/levelstart.h"
#include "app/view/viewposition.h"
#include "app/world/levelground.h"
#include "behaviour/developer/devvariables.h"
#include "behaviour/party/party.h"
#include "commands/session/localparty.h"
#include "commands/session/sessioncontrol.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/gameengine/mapdisplay.h"
#include "map/fog/fowmap.h"
#include "objects/processing/objectprocessing.h"
#include "objects/world/objectworld.h"

namespace zq {

namespace {

// Draws the map in steps that build on each other: preparation composes the ground cells, then
// ground, objects and fog are drawn at the view position, and the replay flushes the recorded
// frame together with the min-tile queue. The engine carries the state from step to step. The
// level source set first decides whether there is any ground to compose or draw.
constexpr float kCacheAgeing = 0.99f;
// The layer step after the world: every queued tile below it is drawn.
constexpr int16_t kLastWorldLayer = 0x7FFF;

}  // namespace

void PrepareMapDrawing(CGfxEngineBrimel& gfx)
{
    gfx.setLevelSource(LevelGroundDrawSource());
    gfx.setMinTileOverdrawDebug(g_devVars.minTileOverdrawDebug != 0);
    gfx.groundGrid().setMinTileInfo(g_devVars.minTileInfo != 0);
    gfx.gfxCachesUsageDecrease(kCacheAgeing);
    gfx.gfxCachesMinTileUsageDecrease(kCacheAgeing);
    if (g_levelInitPhase || !gfx.levelSource())
        return;
    CGroundTexGrid& grid = gfx.groundGrid();
    grid.scroll(g_viewX, g_viewY);
    grid.invalidateChanged();
    grid.cacheQueued();
    // Tiles go into the caches first, and the caches are unlocked before the grid renders its
    // queued cells, so keep these three calls in this order.
    gfx.gfxCachesUnlock();
    grid.renderQueued();
}

void DrawMapGround(CGfxEngineBrimel& gfx)
{
    if (gfx.levelSource() && !(g_devVars.layerHideMask & kHideGround))
        gfx.groundGrid().draw();
}

void DrawMapObjects(CGfxEngineBrimel& gfx, CObjectWorld& world)
{
    gfx.setAttr(GFXF_REGISTERRECTS);
    if (!(g_devVars.layerHideMask & kHideObjects))
        drawObjectList(world, &world.drawList, true);
    // This step comes while rectangles are still being registered, and it also runs when the
    // objects are hidden.
    gfx.setLayer(kLastWorldLayer);
    gfx.clearAttr(GFXF_REGISTERRECTS);
}

void DrawMapFog(CGfxEngineBrimel& gfx)
{
    // The cast gives null both for no fog display and for a display of another type.
    auto* fog = dynamic_cast<CFOWMap*>(mapDisplay().fogDisplay());
    if (!fog || !partyFowMap(getLocalParty()))
        return;
    gfx.drawFow(fog, fog->cellWidth(), fog->cellHeight(), g_viewX, g_viewY);
}

void ReplayMapFrame(CGfxEngineBrimel& gfx)
{
    gfx.initMinTileQueue();
    gfx.flushPipe();
    gfx.flushMinTiles();
}

}  // namespace zq
