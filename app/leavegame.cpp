// Leaving a game: the level's teardown in its fixed order, and returning to the menu.
#include "app/leavegame.h"

#include "app/cinescope.h"
#include "app/gamecontrol.h"
#include "app/gamespeed.h"
#include "app/levelsettings.h"
#include "app/levelstart.h"
#include "app/mainloop.h"
#include "app/mousehandlersets.h"
#include "app/objectpools.h"
#include "behaviour/party.h"
#include "behaviour/resnetworks.h"
#include "map/levelcalls.h"
#include "map/triggers.h"
#include "objects/objectworld.h"
#include "objects/partyrelations.h"
#include "zqgen_lib/dbglog.h"
#include "zqgen_lib/resfinder.h"

namespace zq {

namespace {

// Takes the running level down and, as a separate call, hands the program back to the menu.
// LeaveGame treats a non-empty g_currentLevelPath as the sign that a level runs and logs the name
// of a step before doing it. It leaves g_gameState alone; ReturnToMenuState sets that and runs the
// menu's entry actions.
inline constexpr float kLeaveSpeedFactor = 2.0f;

void step(const char* name)
{
    dbgLog("[leave] %s\n", name);
}

void forgetResolvedResources()
{
    g_resFinderGfx.resetAll();
    g_resFinderMeshes.resetAll();
    g_resFinderTileGroup.resetAll();
}

}  // namespace

void ReleasePartyObjects()
{
    // The loop takes references, so the records in g_parties themselves are overwritten, and what
    // an old record owned is released by the assignment.
    for (_PARTY& party : g_parties)
        party = _PARTY{};
}

void ClearSectorGrids()
{
    objectWorld().clearSectorGrids();
}

void LeaveGame()
{
    dbgLog("(call) LeaveGame\n");
    // The path is cleared a few lines below, so a second call returns here until another level
    // sets it.
    if (g_currentLevelPath.empty())
        return;
    step("cinema-scope and map names");
    ResetCineScope();
    g_currentLevelPath.clear();
    g_currentMapName.clear();
    g_levelSettings = LevelSettings{};
    step("game speed");
    SetSpeedFactor(kLeaveSpeedFactor);
    step("party records and objects");
    ReleasePartyObjects();
    ResetObjectLists();
    step("sector grids");
    ClearSectorGrids();
    step("resource references");
    forgetResolvedResources();
    step("level data");
    g_mapPixelSize = MapPixelSize{};
    step("relations, triggers and resource networks");
    g_partyRelations.reset();
    gameTriggers().clear();
    resNetworksDeleteAll();
}

void ReturnToMenuState()
{
    dbgLog("(call) ReturnToMenuState\n");
    g_gameState = kGameStateMenu;
    EnterGameState(kGameStateMenu);
}

}  // namespace zq
