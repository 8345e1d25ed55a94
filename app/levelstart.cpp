// The shell's part of a level start.
#include "app/levelstart.h"

#include "app/camera.h"
#include "app/cinescope.h"
#include "app/gamepause.h"
#include "app/gametick.h"
#include "app/idtables.h"
#include "app/leavegame.h"
#include "app/levelattributegrid.h"
#include "app/levelsettings.h"
#include "app/mainloop.h"
#include "app/mousehandlersets.h"
#include "app/networkwaits.h"
#include "app/objectpools.h"
#include "app/partysetup.h"
#include "app/sectorgrids.h"
#include "app/startscripts.h"
#include "app/tganimtables.h"
#include "app/unitgfx.h"
#include "behaviour/eventservice.h"
#include "map/levelcalls.h"
#include "objects/opstable.h"
#include "zqgen_lib/dbglog.h"

#include <string>

namespace zq {

bool g_levelInitPhase = false;
std::string g_currentLevelPath;

namespace {

// "Levels\campaign\m1.ini" -> "campaign\m1": the level's path below "Levels" without extension.
std::string levelPathOf(const char* levelFile)
{
    // A null name becomes an empty path. The prefix comparison below is case-sensitive, so
    // "levels\m1.ini" keeps its folder.
    std::string path = levelFile ? levelFile : "";
    const std::string prefix = "Levels\\";
    if (path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        path.erase(0, prefix.size());
    const size_t dot = path.find_last_of('.');
    const size_t separator = path.find_last_of('\\');
    // A dot counts as the start of an extension only behind the last backslash: "v1.2\m1" stays
    // whole, while "v1.2\m1.ini" loses ".ini".
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        path.erase(dot);
    return path;
}

}  // namespace

void StartLevelSteps(const char* levelFile, const char* mapName, int16_t party)
{
    // Raised before anything is reset, so that the game tick holds off while pools, grids and
    // parties are half built.
    g_levelInitPhase = true;
    g_gamePaused = 0;
    g_pauseMessageState = 0;
    ResetGameTicks(0);
    InitObjectPools();
    eventService().clearQueue();
    InstallTypeTgAnimTables();
    AllocTypeUsedTable();
    ResetCamera();
    ResetCineScope();
    // Set before the settings and the script are read, since both get their name from it. The
    // reference below is the global itself, so a change to g_currentLevelPath during the start
    // would change the later steps too.
    g_currentLevelPath = levelPathOf(levelFile);
    const std::string& level = g_currentLevelPath;
    ReadLevelIni(level.c_str());
    // The grids and the fog-of-war maps are sized from the map's measures, so they stay behind
    // ReadLevelIni.
    CreateSectorGrids(g_mapPixelSize.width, g_mapPixelSize.height);
    CreateLevelAttributeGrid(g_mapPixelSize.width, g_mapPixelSize.height);
    CreateFowMaps();
    LoadLevelUnitGfx();
    ReadLevelResources();
    // A missing script is only logged and the start goes on; the phase flag below is cleared in
    // either case. A null map name is printed as empty text.
    if (!InitGameScript(level.c_str()))
        dbgLog("[W] the level '%s' starts without its game script\n", mapName ? mapName : "");
    dbgLog("[level] '%s' started for party %d\n", level.c_str(), int(party));
    g_levelInitPhase = false;
    g_viewIsReset = false;
    // Set before EnterGameState, so that code run from there already finds the in-game state.
    g_gameState = kGameStateInGame;
    EnterGameState(kGameStateInGame);
}

void InstallLevelStartSteps()
{
    setObjectTypeNames(&g_idsGroup);
    // The map layer reaches StartLevelSteps through this registration, so it has to come before
    // the first level start.
    setLevelStartSteps(StartLevelSteps);
}

}  // namespace zq
