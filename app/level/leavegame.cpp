// Leaving a game: the level's teardown in its fixed order, the dedicated server's teardown, and
// returning to the menu.
#include "app/level/leavegame.h"

#include "app/control/gamecontrol.h"
#include "app/startup/commandline.h"
#include "app/frame/gamespeed.h"
#include "app/frame/gametick.h"
#include "app/frame/hostclock.h"
#include "app/frame/gamewindow.h"
#include "app/frame/mainloop.h"
#include "app/input/mouse.h"
#include "app/input/mousehandlersets.h"
#include "app/level/levelsettings.h"
#include "app/level/levelstart.h"
#include "app/scripts/startscripts.h"
#include "app/typedata/animtables.h"
#include "app/typedata/itemdbloader.h"
#include "app/typedata/standardgfx.h"
#include "app/typedata/unitgfx.h"
#include "app/view/cinescope.h"
#include "app/view/viewposition.h"
#include "app/world/levelattributegrid.h"
#include "app/world/levelground.h"
#include "app/world/levelroutes.h"
#include "app/world/objectpools.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/party/party.h"
#include "commands/input/selectioncalls.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsglayer.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/session/sessions.h"
#include "gfx/fonts/standardfonts.h"
#include "gui/textwindows/dialogwindows.h"
#include "hud/hudlogs.h"
#include "map/level/levelcalls.h"
#include "map/missions/triggers.h"
#include "objects/placed/opstable.h"
#include "objects/world/objectworld.h"
#include "objects/world/partyrelations.h"
#include "sound/soundnet.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <algorithm>

namespace zq {

// Tears a level or a dedicated server's session down and brings the menu back. LeaveGame and
// StopDedicatedSession share the small step helpers below but differ in reach: the first needs a
// current level path and keeps the graphics and mesh lists, the second runs without that test,
// purges those lists and enters the menu itself. g_viewIsReset links the teardown with the menu
// entry, so that the cursor is centred by whichever comes first.
bool g_viewIsReset = true;

namespace {

inline constexpr float kLeaveSpeedFactor = 2.0f;

void step(const char* name)
{
    dbgLog("[leave] %s\n", name);
}

void clearMouseState()
{
    g_mouse.reset();
}

void resetView()
{
    // A loaded level sets the flag to false when its view is shown. After LeaveGame has centred
    // the cursor, the call from ReturnToMenuState therefore stops here and does not move it a
    // second time.
    if (g_viewIsReset)
        return;
    clearMouseState();
    g_mouse.setCursorPos(g_gameWindow, g_screenHeight / 2, g_screenWidth / 2);
    g_viewIsReset = true;
}

void resetCineScopeAndMouse()
{
    step("cinema-scope");
    ResetCineScope();
    step("mouse state");
    clearMouseState();
}

void resetObjectLists()
{
    step("object lists");
    ResetObjectLists();
}

void releasePartiesAndGrids()
{
    step("party objects and sector grids");
    ReleasePartyObjects();
    ClearSectorGrids();
}

void freeDefinitionsAndGameScript()
{
    step("object definitions and game script");
    freeObjectDefinitions();
    ResetGameScript();
}

void deleteResourceNetworks()
{
    step("resource networks");
    resNetworks().deleteAll();
}

void clearMinimapCaches()
{
    step("minimap caches");
}

void forgetResolvedResources()
{
    step("resource references");
    g_resFinderGfx.resetAll();
    g_resFinderMeshes.resetAll();
    g_resFinderTileGroup.resetAll();
}

void deleteLevelMaps()
{
    step("route map, level data and add map");
    ReleaseLevelRoutes();  // no route step of this level survives into the next
    ReleaseLevelAttributeGrid();
    ReleaseLevelGround();
    g_mapPixelSize = MapPixelSize{};
    g_mapSize = MapTileSize{};
}

// Graphics and meshes not marked permanent are deleted: the type tables forget them first and the
// fonts are bound again to the glyph lists that stay.
void purgeResourceLists()
{
    step("graphics and mesh resources");
    ForgetUnitGfxTables();
    // The fonts must let go of their glyph lists before the purge and can be bound only after it,
    // when g_resGfx holds just the lists that stay.
    standardFonts().reset();
    g_resGfx.purge();
    g_resMeshes.purge();
    standardFonts().bind(g_resGfx);
}

}  // namespace

void ReleasePartyObjects()
{
    for (_PARTY& party : g_parties) {
        // Assigning a fresh record would drop these two vectors and their sizes with it, so they
        // are moved out and back in. With 300 entries before, a party has 300 afterwards;
        // ResetParty comes last because it has to work on the restored vectors.
        std::vector<int16_t> states = std::move(party.itemStates);
        std::vector<bool> bits = std::move(party.itemEnabled);
        party = _PARTY{};
        party.itemStates = std::move(states);
        party.itemEnabled = std::move(bits);
        ResetParty(party);
    }
}

void ClearSectorGrids()
{
    objectWorld().clearSectorGrids();
}

void LeaveGame()
{
    dbgLog("LeaveGame\n");
    // The menu and the next level run on the real clock again.
    g_clockFromHost = false;
    // This and the clock flag come before the level test, so the host's stepping is switched off
    // even when no level runs.
    netmsgSetStepsFromHost(&netmsgLayer(), false);
    // An empty path means there is no level to tear down. It is emptied below, which makes a
    // repeated call end here.
    if (g_currentLevelPath.empty())
        return;
    resetCineScopeAndMouse();
    step("map names");
    ForgetCurrentMapName();  // the next start loads the ground and the unit graphics again
    g_currentLevelPath.clear();
    g_currentMapName.clear();
    g_levelSettings = LevelSettings{};
    step("game speed");
    SetSpeedFactor(kLeaveSpeedFactor);
    step("dialog windows, party records and object world");
    CloseGameDialogWindows();
    // The level's panels go with it; the menu's game log keeps its rows.
    g_gameLog.clear();
    g_gameDialog.clear();
    g_mapProgress.clear();
    // The party records are reset here and again in releasePartiesAndGrids, after the object
    // lists, so they end at their start whatever the list reset does to them.
    ReleasePartyObjects();
    resetObjectLists();
    releasePartiesAndGrids();
    freeDefinitionsAndGameScript();
    step("type tile groups and complex names");
    FreeTypeTileGroupsAndNames();
    step("sound effects");
    g_soundEngine.stopSFX(nullptr);
    clearMinimapCaches();
    forgetResolvedResources();
    deleteLevelMaps();
    step("view");
    resetView();
    step("interface selection");
    // Player input can be off at this point, for instance after loading a game that was saved with
    // it off. It is switched on so that this state does not outlast the level.
    cui_enable(true);
    step("relations, triggers and node systems");
    g_partyRelations.reset();
    gameTriggers().clear();
    objectWorld().clearSectorGridCells();
    deleteResourceNetworks();
}

void StopDedicatedSession()
{
    dbgLog("StopDedicatedSession\n");
    step("voices");
    g_soundEngine.stopVoices();
    // A running game changes to the menu state before its objects and parties go, so the teardown
    // below does not run under the in-game state. The call at the end enters the menu in either
    // case.
    if (g_gameState == kGameStateInGame)
        ReturnToMenuState();
    step("online session");
    resetCineScopeAndMouse();
    resetObjectLists();
    releasePartiesAndGrids();
    freeDefinitionsAndGameScript();
    step("menu script");
    deleteResourceNetworks();
    clearMinimapCaches();
    // Only this teardown empties the graphics and mesh lists; LeaveGame just forgets the resolved
    // references.
    purgeResourceLists();
    forgetResolvedResources();
    deleteLevelMaps();
    step("dynamic graphics");
    EmptyGfxList(g_dynGfxList, g_animTables);
    ReturnToMenuState();
}

void EndDedicatedSession()
{
    if (!g_dedicatedServer || !css_isHost())
        return;
    // The session is left first because StopDedicatedSession expects that, and its clients are
    // told while the world still exists.
    css_quit();
    StopDedicatedSession();
}

void ReturnToMenuState()
{
    dbgLog("ReturnToMenuState\n");
    // This does its work when the menu is entered with a level's view still shown, and nothing
    // once a teardown has reset the view.
    resetView();
    g_gameState = kGameStateMenu;
    EnterGameState(kGameStateMenu);
}

}  // namespace zq
