// The native handlers of the object types named by the item database.
#include "behaviour/handlers/handlers.h"
#include "behaviour/handlers/specialdrawing.h"

#include "behaviour/buildings/complexes.h"
#include "behaviour/drawing/objectdrawsteps.h"
#include "behaviour/drawing/screengeometry.h"
#include "behaviour/handlers/defaulthandlers.h"
#include "behaviour/weapons/shotupdate.h"
#include "behaviour/drawing/groundtint.h"
#include "behaviour/drawing/minimap.h"
#include "behaviour/drawing/objectdraw.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/party/partycolors.h"
#include "behaviour/state/mirroredsetters.h"
#include "behaviour/state/objecttimers.h"
#include "commands/gameshell.h"
#include "gfx/engine/partycolors.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/sprites/puregfxlist.h"
#include "map/level/currentlevel.h"
#include "map/level/leveldata.h"
#include "map/level/levelmap.h"
#include "map/tilegroups/tilegroup.h"
#include "objects/processing/objectentry.h"
#include "objects/world/objectcreation.h"
#include "zqgen_lib/colour/argb.h"
#include "zqgen_lib/resources/resstring.h"
#include "zqgen_lib/time/gametime.h"

#include <algorithm>
#include <memory>

namespace zq {

namespace {

// Special types: state words, the direction they face, the standard emitter's checks.
constexpr int16_t kSpecialEntering = 1;
constexpr int16_t kSpecialActive = 2;
constexpr int16_t kSpecialDirection = 2;
constexpr int32_t kGroundTintCheckMs = 2000;
// Longest step in milliseconds that the emitters are given in one turn.
constexpr int32_t kSpecialEmitterCap = 250;
// Destination markers: type 72 never draws or expires; the others fade out over 3 seconds.
constexpr int16_t kNoExpiryMarker = 72;
constexpr int32_t kMarkerLifeMs = 3000;
constexpr int32_t kMarkerFrameMs = 66;
constexpr uint32_t kMarkerGrey = 0xFF808080;
constexpr int16_t kMarkerBlend = 4;
// Index into the big cursor list, which therefore needs at least five entries for a marker to be
// drawn.
constexpr size_t kMarkerSprite = 4;
constexpr int32_t kMarkerOffset = 40;

// Ghost buildings: the building type in special counter 9, drawn half see-through.
constexpr size_t kGhostTypeCounter = 8;
constexpr int32_t kGhostDrawMode = 2;
constexpr const char* kDisplayGroup = "c_display";

// Null until setTileGroupDrawer is called; until then drawGhostBuilding draws nothing.
TileGroupDrawer g_tileGroupDrawer = nullptr;

struct CursorLists {
    std::unique_ptr<CResString> small;
    std::unique_ptr<CResString> big;
};

// "GUI_Cursors" and "GUI_BigCursors", resolved on first use.
CursorLists& cursorLists()
{
    // The static is built once, on the first call. Only the small list has its graphics fetched
    // here; the big one's are asked for when a marker is drawn.
    static CursorLists lists = [] {
        CursorLists l{std::make_unique<CResString>("GUI_Cursors"), std::make_unique<CResString>("GUI_BigCursors")};
        l.small->getGfx(true);
        return l;
    }();
    return lists;
}

}  // namespace

bool evtTestUnit(_OBJECT*, int32_t)
{
    // Every event counts as taken, whatever its number.
    return true;
}

void ProcessLittleMissile(_OBJECT* object)
{
    do_shot_tickNamed(object, true);
}

void ProcessMGShot(_OBJECT* object)
{
    do_shot_tickNamed(object, false);
}

void ProcessNavigationPoint(_OBJECT* object)
{
    if (!object)
        return;
    // A navigation point lasts one processing turn.
    object->bDeleted = 1;
    // The deletion mark above is set in any state; the setup below happens only on entering.
    if (object->sState != kSpecialEntering)
        return;
    runEntryStep(*object);
    neutralizeObject(object);
    object->sState = kSpecialActive;
    // Both directions are set at once and the wanted direction is then set to the same value, so
    // the point has no turn left to make.
    object->sDriveDirection = object->sAimDirection = kSpecialDirection;
    do_obj_setDriveDirectionWanted(object, kSpecialDirection, true);
    object->sAnimFrames[0] = 0;
}

void ProcessSoundEmitter(_OBJECT* object)
{
    if (!object || object->sState != kSpecialEntering)
        return;
    runEntryStep(*object);
    neutralizeObject(object);
}

void ProcessStandardEmitter(_OBJECT* object)
{
    if (!object)
        return;
    if (object->sState == kSpecialEntering) {
        // The entering call does not return: the emitter becomes active and goes on to its first
        // step in the same turn. In any state other than these two nothing advances.
        object->sState = kSpecialActive;
        do_obj_updateGroundTint(object);
        object->lCounter = 0;
    } else if (object->sState != kSpecialActive) {
        return;
    }
    const int32_t elapsed = getGameTimeElapsed();
    object->lCounter += elapsed;
    if (object->lCounter >= kGroundTintCheckMs) {
        // Keeping the remainder stops the interval from drifting: 1990 plus a turn of 33 gives
        // 2023, so the tint is checked and 23 is carried over. A turn of 5000 still causes one
        // check, not two.
        object->lCounter %= kGroundTintCheckMs;
        do_obj_updateGroundTint(object);
    }
    do_timer_advanceAll(object, elapsed);
    // The timers above get the whole elapsed time, the emitters at most 250: after a turn of 600
    // ms the timers advance by 600 and the emitters by 250, which keeps a long pause from ending
    // in a burst.
    const int32_t ms = std::min(elapsed, kSpecialEmitterCap);
    do_obj_stepEmitters(object, ms);
    do_obj_stepParticleEmitters(object, ms);
}

void ProcessTestShot(_OBJECT* object)
{
    do_shot_tickNamed(object, false);
}

void ProcessTestUnit(_OBJECT* object)
{
    ProcessDefaultClass3(object);
}

void DrawDestination(_OBJECT* object)
{
    if (!object)
        return;
    // Called ahead of the early returns, so the lists are resolved even for type 72 or on a
    // dedicated server.
    cursorLists();
    if (object->sGroup == kNoExpiryMarker || gameShell().isDedicatedServer())
        return;
    drawDestinationMarker(*object, g_gfxEngine, gameShell().view(), getGameTimeElapsed());
}

void DrawFowOpener(_OBJECT*)
{
    // Nothing is drawn; the call only makes sure the cursor lists are resolved.
    cursorLists();
}

void DrawGhostBuilding(_OBJECT* object)
{
    if (object && !gameShell().isDedicatedServer())
        drawGhostBuilding(*object, objectDrawEngine(), gameShell().view());
}

void DrawMap(_OBJECT* object)
{
    if (object && !gameShell().isDedicatedServer())
        drawMinimap(*object, objectDrawEngine());
}

void DrawShotBlocker(_OBJECT*)
{
    cursorLists();
}

void DrawSoundEmitter(_OBJECT*)
{
    cursorLists();
}

void setTileGroupDrawer(TileGroupDrawer drawer)
{
    g_tileGroupDrawer = drawer;
}

void drawGhostBuilding(const _OBJECT& ghost, CGfxEngine& gfx, const GameView& view)
{
    const int16_t type = ghost.sSpecialCounters[kGhostTypeCounter];
    if (!g_tileGroupDrawer || type <= 0)
        return;
    // The slot starts at -1 so that a lookup that leaves it unset is caught below, before it is
    // used to pick the level's tiles.
    int16_t slot = -1;
    const CTileGroup* complex = complexFind(type, &slot);
    const CTileGroup* display = complex ? complex->findSubGroup(kDisplayGroup, false) : nullptr;
    CLevelData* level = currentLevelData();
    if (!display || !level || slot < 0)
        return;
    // The ghost stands where the building's objects would: its display part lies at the type's
    // display offset from there.
    int32_t dx = 0, dy = 0;
    complexGetDisplayOffset(type, dx, dy);
    g_tileGroupDrawer(gfx, view.left, view.top, level->levelMap().tiles(slot), *display,
                      int32_t(objectMapX(ghost)) + dx, int32_t(objectMapY(ghost)) + dy, kGhostDrawMode,
                      uint32_t(getGameTime()));
}

void drawDestinationMarker(_OBJECT& object, CGfxEngineBrimel& gfx, const GameView& view, int32_t ms)
{
    // The marker's frame word advances every 66 ms.
    object.lTurnAccumulator += ms;
    if (object.lTurnAccumulator >= kMarkerFrameMs) {
        // With 50 ms stored and a step of 33 the sum is 83: the frame goes up by one and 17 ms
        // remain. A long step can advance several frames at once.
        object.sAnimFrames[0] = int16_t(object.sAnimFrames[0] + object.lTurnAccumulator / kMarkerFrameMs);
        object.lTurnAccumulator %= kMarkerFrameMs;
    }
    // The clamp keeps the index within the colour table, so a local party below 0 takes entry 0
    // and one above 8 takes entry 8.
    const int32_t party = std::clamp(g_gfxPartyColors.localParty, 0, 8);
    const uint32_t base = blendARGB(g_partyColors[party], kMarkerGrey, 0.5f);
    // Runs from 0 for a new marker to 1 at the end of its life; at 1500 ms it is 0.5, halfway from
    // the party colour to fully transparent.
    const float age = float(std::min(object.lActivityCounter, kMarkerLifeMs)) / float(kMarkerLifeMs);
    gfx.setBlendFx(kMarkerBlend);
    gfx.setColor(blendARGB(base, 0, age));
    // When the list is of another kind or too short, the sprite is left out, but the marker still
    // ages and expires below.
    if (auto* big = dynamic_cast<CPureGfxList*>(cursorLists().big->getGfx(true)); big && big->size() > kMarkerSprite)
        gfx.drawPureGfxAt(big->getAt(kMarkerSprite), int32_t(objectMapX(object)) - kMarkerOffset - view.left,
                          int32_t(objectMapY(object)) - kMarkerOffset - view.top);
    // The age grows after drawing, so a new marker is first shown at full strength. Since this
    // happens in the drawing step, a marker that is not drawn does not age.
    object.lActivityCounter += ms;
    if (object.lActivityCounter >= kMarkerLifeMs) {
        object.lActivityCounter %= kMarkerLifeMs;
        object.bDeleted = 1;
    }
    // Resets the effect set above even when no sprite was drawn, so that later drawing does not
    // inherit it.
    gfx.setPureGfxEffect(0, 0);
}

// Empty because the emitter's visible output is stepped in ProcessStandardEmitter.
void DrawStandardEmitter(_OBJECT*)
{
}

void DrawTestUnit(_OBJECT* object)
{
    if (!object || gameShell().isDedicatedServer() || !do_obj_isOnScreen(object, kOnScreenMargin))
        return;
    // Unlike DrawDefaultClass3, this has no not-built test and no fade step: effects and body are
    // drawn whenever the object is on screen.
    objectDrawSteps().effects(object, object->sDriveDirection);
    objectDrawSteps().layer(object);
    do_obj_draw(object);
}

}  // namespace zq
