// The level start: its steps in order, the network waits with their time limit, and the restart
// of the game script.
#include "app/level/levelstart.h"
#include "app/frame/gameframe.h"
#include "app/control/appgameshell.h"

#include "behaviour/effects/effectspawner.h"
#include "behaviour/handlers/neutralhandlers.h"
#include "behaviour/buildings/buildingupdate.h"
#include "behaviour/economy/resnetworks.h"
#include "behaviour/handlers/combathandlers.h"
#include "behaviour/squads/buildgridsquads.h"
#include "app/typedata/typetables.h"
#include "objects/buildings/buildcellinsert.h"
#include "objects/processing/objectentry.h"
#include "objects/records/typeprops.h"

#include "app/view/hudframe.h"
#include "app/view/camera.h"
#include "app/view/cinescope.h"
#include "app/startup/commandline.h"
#include "app/scripts/directscript.h"
#include "app/control/gamecontrol.h"
#include "app/startup/gameexit.h"
#include "zqgen_lib/io/gamenames.h"
#include "app/frame/gamepause.h"
#include "app/frame/gametick.h"
#include "app/frame/hostclock.h"
#include "app/frame/gamewindow.h"
#include "app/typedata/idtables.h"
#include "app/typedata/itemdbloader.h"
#include "app/level/leavegame.h"
#include "app/world/levelattributegrid.h"
#include "app/world/levelground.h"
#include "app/world/levelroutes.h"
#include "app/level/levelsettings.h"
#include "app/frame/mainloop.h"
#include "app/frame/objecttick.h"
#include "app/input/mouse.h"
#include "app/input/mousehandlersets.h"
#include "app/level/networkwaits.h"
#include "app/world/objectpools.h"
#include "app/level/partysetup.h"
#include "app/scripts/scriptengineslot.h"
#include "app/world/sectorgrids.h"
#include "app/input/selectionrect.h"
#include "app/settings/settings.h"
#include "app/scripts/startscripts.h"
#include "zqscript_lib/runtime/scriptthread.h"
#include "app/typedata/tganimtables.h"
#include "app/typedata/unitgfx.h"
#include "app/view/viewposition.h"
#include "behaviour/orders/commandstepping.h"
#include "behaviour/combat/damage.h"
#include "behaviour/party/partyrecords.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/effects/fxswitches.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/handlers/handlers.h"
#include "behaviour/party/party.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/protocol/netmsgsessioncheck.h"
#include "commands/input/interfacecommands.h"
#include "commands/input/selectioncalls.h"
#include "commands/input/selectionsets.h"
#include "commands/session/localparty.h"
#include "commands/session/sessions.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/gameengine/mapdisplay.h"
#include "hud/mousecommands.h"
#include "map/level/levelcalls.h"
#include "map/level/objectdefinitions.h"
#include "map/missions/triggers.h"
#include "objects/interface/gameevents.h"
#include "objects/records/objext.h"
#include "objects/messages/objectannounce.h"
#include "objects/world/objectcreation.h"
#include "objects/world/objectptrs.h"
#include "objects/world/objectworld.h"
#include "objects/placed/opsobjects.h"
#include "objects/placed/opstable.h"
#include "objects/placed/pushcircleobjects.h"
#include "objects/placed/shapeobjects.h"
#include "platform/files/ini.h"
#include "platform/msgbox/msgbox.h"
#include "scriptif/engines/scriptsaveables.h"
#include "sound/soundcalls.h"
#include "sound/soundnet.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/itemdb/handlertable.h"
#include "zqgen_lib/itemdb/idbhelpers.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqscript_lib/script.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zq {

bool g_levelInitPhase = false;
std::string g_currentLevelPath;
bool g_mapRestarted = false;
int16_t g_minimapObjectNumber = -1;

namespace {

constexpr int32_t kHostFirstWaitMs = 2000;
constexpr int32_t kHostWaitStepMs = 100;
// The fade-out of the menu music's stream as the level comes up.
constexpr int32_t kMenuStreamFadeMs = 100;
// The minimap images: one pixel per 32 and per 128 map pixels.
constexpr float kMinimapScale = 1.0f / 32.0f;
constexpr float kMinimapSmallScale = 1.0f / 128.0f;
constexpr uint32_t kVisualSeed = 1;

// The progress steps the menu is told of.
enum LoadProgress : int32_t {
    kProgressDone = 0,
    kProgressBegin = 1,
    kProgressPathSectors = 2,
    kProgressObjectGraphics = 3,
    kProgressPrecache = 4,
    kProgressGameScript = 5,
    kProgressSession = 6
};

std::string g_startedMapName;

struct LevelStart {
    std::string level;     // below "Levels", without extension
    std::string mapName;   // the display name
    int16_t party = 1;
    bool sameMap = false;
    bool host = false;
    bool client = false;
    int32_t timeoutMs = kDefaultLevelStartTimeoutMs;
};

// "Levels\campaign\m1.ini" -> "campaign\m1": the level's path below "Levels" without extension.
std::string levelPathOf(const char* levelFile)
{
    std::string path = levelFile ? levelFile : "";
    const std::string prefix = "Levels\\";
    if (path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        path.erase(0, prefix.size());
    const size_t dot = path.find_last_of('.');
    const size_t separator = path.find_last_of('\\');
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        path.erase(dot);
    return path;
}

void marker(const char* step)
{
    dbgLog("[levelstart] %s\n", step);
}

// Two menu frames make a new progress text visible while the program is still in the menu state;
// a dedicated server draws nothing. The frames take no game time: the level's clock stands where
// the start set it until the level's first frame, as on a dedicated server, which draws none (each
// menu frame would otherwise move it on, with a fixed step by a whole tick, and the placed objects
// and the level's script would start later than on the server).
void drawMenuFrames()
{
    if (g_dedicatedServer || g_gameState != kGameStateMenu)
        return;
    if (auto menuFrame = CurrentFrameHandlers().menuFrame) {
        const int32_t clock = lCurrentTick;
        menuFrame(false);
        menuFrame(false);
        ResetGameTicks(clock);
    }
}

void showProgress(int32_t step)
{
    sm_setLoadProgress(step);
    drawMenuFrames();
}

// A line for the dedicated server's console and the log.
void report(const char* text)
{
    if (g_dedicatedServer)
        ProgressPrintStr(text, "%s");
    dbgLog("%s", text);
}

int32_t levelStartTimeout()
{
    return platform::iniGetInt(SettingsFilePath(), "MultiPlayer", "levelStartTimeout", kDefaultLevelStartTimeoutMs);
}

// The wait ended without the peers: the game is left as the stop-session command leaves it.
bool giveUpWaiting(const LevelStart& start)
{
    char text[128];
    std::snprintf(text, sizeof text, "[E] level start: no answer from the other players within %d ms\n",
                  int(start.timeoutMs));
    report(text);
    _message::getInstance().postValues(kGameControlChannelId, GCC_STOPSESSION, 0);
    return false;
}

bool timedOut(int32_t startMs, const LevelStart& start)
{
    return GetTimeMs() - startMs > start.timeoutMs;
}

// ---- the steps -----------------------------------------------------------------------------------------

bool acceptMapName(const LevelStart& start)
{
    marker("map name");
    if (isSafeGameName(start.level.c_str(), true))
        return true;
    dbgLog("[E] level start: the map name '%.256s' is refused\n", start.level.c_str());
    return false;
}

void announceStart(LevelStart& start)
{
    marker("announce");
    char text[512];
    std::snprintf(text, sizeof text, "Starting map '%.256s'...\n", start.level.c_str());
    if (g_dedicatedServer)
        ProgressPrintStr(text, "%s");
    dbgLog("%s", text);
    showProgress(kProgressBegin);
    start.sameMap = sm_setCurrentMapName(start.level.c_str());
}

// Every party's fog-of-war map goes; the level grids make the active parties' maps anew.
void releaseFogMaps()
{
    marker("fog maps");
    for (_PARTY& party : g_parties)
        party.pFowMap.reset();
}

// Nothing the player held or pressed in the last level carries over.
void resetInput()
{
    marker("input");
    g_mouse.reset();
    g_modifierKeys = 0;
    // The last destination and the pending mouse command belong to the level left behind.
    resetInterfaceState();
}

void resetLevelState(const std::string& level, int16_t party)
{
    marker("level state");
    g_levelInitPhase = true;
    idbRestoreCellValues();  // item-database values a script of the last level changed
    g_gamePaused = 0;
    g_pauseMessageState = 0;
    g_clockFromHost = false;
    ResetGameTicks(0);
    // The ticks' counters and the animation periods start with the level, not with the program.
    ResetGameTickState();
    ResetFrameSimState();
    shapeObjects().clear();
    objectWorld().deleteAllObjects();  // frees the group lists of the last level's objects
    scriptSaveables().clear();
    clearEffectLists();
    resetEmitterLineDistances();
    resetHandlerPhases();
    resetOtaoContext();
    // The host's own effects (script and path debug drawing, effects only its code makes) show on
    // its clients too; what every peer makes alike is made locally (LocalOtaoScope).
    setOtaoMirroring(true);
    resetSnarePhase();
    InitObjectPools();
    objectWorld().opsIds.clear();
    eventService().clearQueue();
    clearJumpCycleReports();
    gameEvents().clear();
    // The last level's selection numbers, sets, the host's mirrors and the quick-select groups go
    // (a loaded game brings its groups back afterwards).
    selectionState().reset();
    cui_resetPlayerSelections();
    cui_clearQs();
    ResetHudPanels();
    InstallTypeTgAnimTables();
    ResetCamera();
    ResetCineScope();
    g_currentLevelPath = level;
    // The level runs for this party: it becomes the local player's (a dedicated server keeps it as
    // its host slot's party, which its save headers name).
    setLocalParty(party);
    do_party_enableDamageNotify(true);  // a script of the last level may have turned it off
    do_party_enableWarnings(true);
    // The handshake of the last level is over: its ready requests, the level-start flag, the
    // receiver's object map and its execution sync start again.
    g_readyRequestCounter = 0;
    netmsgLayer().session().levelStartPhase = 0;
    netmsgLayer().resetForLevel();
    // The last level's world messages not sent yet go unsent: the clients' new world begins with
    // the object states this start sends.
    netmsgLayer().reset(NetStream::Scheduled);
    netmsgLayer().forgetObjects();
}

// "-seed:": the game's generator starts the level from the seed, so runs of the level repeat. The
// presentation generator (effects, particles, blinking) starts every level alike.
// Where the shared thread id counter starts in a fresh process, and so a level's first thread id.
constexpr uint32_t kFirstLevelThreadId = 10;

void seedGenerator()
{
    visualRandom().seed(kVisualSeed);
    // The level's script threads take their ids from the first on, whatever scripts the program
    // ran before (a window game's menus run others than a dedicated server's start-up): the ids
    // decide the threads' sleep slots and object locks, so they are the world's.
    CScriptThread::restoreIdCounter(kFirstLevelThreadId);
    if (!g_levelSeedSet)
        return;
    marker("seed");
    zq::srand(g_levelSeed);
}

void readLevelSettings(const LevelStart& start)
{
    marker("level ini");
    ReadLevelIni(start.level.c_str());
}

void clearTriggers()
{
    marker("triggers");
    gameTriggers().clear();
}

// The placed objects (mode 2); the parties that own placed objects take part. False (with the
// problem) when the object definitions cannot serve.
bool readPlacedObjects(const LevelStart& start, std::string& problem)
{
    marker("object definitions");
    freeObjectDefinitions();
    if (ReadObjectDefinitions(("Levels\\" + start.level).c_str(), kObdReadObjects, &problem) != 0)
        return false;
    std::vector<int16_t> parties;
    const COpsTable& table = opsTable();
    for (int32_t i = 0; i < table.count(); ++i)
        parties.push_back(table.at(i).party);
    EnablePartiesFromOps(parties);
    return true;
}

// The object types' tile groups found again in the level's tile sets, and their complex names.
// The same map resolves them too: leaving the game in between freed them.
void resolveTypeTileGroups()
{
    BuildTypeTileGroups(g_itemDb);
    BuildComplexNames(g_itemDb, g_idsGroup);
}

// The start-up loader's game-start label (what the level needs beyond the standard resources);
// without a compiled loader nothing runs.
void runLoaderAtGameStart()
{
    CScriptEngineSlot& loader = shellScripts().loader;
    if (!(loader.engine().flags & CScript::SF_COMPILED))
        return;
    marker("loader");
    if (!loader.runToEnd("Load_AtGameStart"))
        dbgLog("[W] level start: the loader's Load_AtGameStart: %s\n", loader.engine().getError());
}

// False (with the problem) when one of the level's files cannot serve: nothing of the ground is
// installed then.
bool loadLevelData(const LevelStart& start, std::string& problem)
{
    marker("level data");
    if (start.sameMap) {
        RebuildLevelGround();
    } else {
        dbgLog("reading level-data...");
        const int32_t begin = GetTimeMs();
        if (!LoadLevelGround(start.level.c_str(), &problem)) {
            dbgLog("    failed.\n");
            return false;
        }
        dbgLog("    ok. (%d ms)\n", int(GetTimeMs() - begin));
    }
    resolveTypeTileGroups();
    if (LevelGroundWidth() > 0) {
        g_mapPixelSize = {LevelGroundWidth(), LevelGroundHeight()};
        // In 16-pixel cells, as the fog display's size counts them: the fog maps then match it.
        g_mapSize = {LevelGroundWidth() / 16, LevelGroundHeight() / 16};
    }
    return true;
}

// The level cannot start: the problem goes to the log (and the dedicated server's console) and, in
// a player's game, into a message box; what the start made so far is torn down as leaving a game
// does and the program is in the menu again. A network game's session ends as after a wait that
// timed out. A dedicated server has nothing to serve without its level: it ends in order at its
// next step with exit code 1.
void stopLevelStart(const LevelStart& start, const std::string& problem)
{
    marker("stopped");
    const std::string shown = start.mapName.empty() ? start.level : start.mapName;
    report(("[E] the level '" + shown + "' cannot start: " + problem + "\n").c_str());
    LeaveGame();
    g_levelInitPhase = false;
    if (g_gameState != kGameStateMenu && !g_dedicatedServer)
        ReturnToMenuState();
    if (g_dedicatedServer) {
        SetGameExitCode(1);
        g_exitRequested = true;
        return;
    }
    sm_setLoadProgress(kProgressDone);
    const std::string text = "The level '" + shown + "' cannot start:\n" + problem;
    messageBox(text.c_str(), "Error", platform::kMbOk | platform::kMbIconError);
    if (css_isNetGame())
        _message::getInstance().postValues(kGameControlChannelId, GCC_STOPSESSION, 0);
    else
        RunMenuScriptText("menu_switchToMainMenu();menu_gotoMenuEntry(0);");
}

void prepath(const LevelStart& start)
{
    if (start.client)
        return;
    marker("prepathing");
    dbgLog("prepathing...");
    showProgress(kProgressPathSectors);
    const int32_t begin = GetTimeMs();
    StartLevelRoutes(start.level.c_str());
    dbgLog("    ok. (%d ms)\n", int(GetTimeMs() - begin));
}

void createLevelGrids()
{
    marker("level grids");
    CreateSectorGrids(g_mapPixelSize.width, g_mapPixelSize.height);
    CreateLevelAttributeGrid(g_mapPixelSize.width, g_mapPixelSize.height);
    CopyLevelGroundAttributes();
    CreateFowMaps();
}

// The minimap images of the map's size with the ground's colours, shaded with the fog display; a
// dedicated server draws nothing.
void createMinimap()
{
    if (g_dedicatedServer)
        return;
    marker("minimap");
    g_gfxEngine.minimapCreate(g_mapPixelSize.width, g_mapPixelSize.height, kMinimapScale, kMinimapSmallScale);
    CMemRectBuffer* image = g_gfxEngine.minimapCells1();
    if (image && image->getWidth() > 0) {
        RenderLevelGroundMiniMap(*image, kMinimapScale);
        g_gfxEngine.minimapMarkChanged();
    }
    g_gfxEngine.minimapUpload();
    g_gfxEngine.minimapShadeTerrain(mapDisplay().fogDisplay());
    FitMinimapZoom(g_mapPixelSize.width, g_mapPixelSize.height);
}

// Every machine has the route map and the cost map of the level's 16-pixel cells.
void createRouteMaps()
{
    marker("route maps");
    CreateLevelRouteMaps(g_mapSize.width, g_mapSize.height);
}

void readLevelShapes(const LevelStart& start)
{
    marker("shapes");
    ReadObjectDefinitions(("Levels\\" + start.level).c_str(), kObdReadShapes);
}

// Object graphics of a new map. A dedicated server loads them too: the named points of the meshes
// are game data (shot and hit points).
void prepareObjectGraphics(const LevelStart& start)
{
    if (start.sameMap)
        return;
    marker("object graphics");
    dbgLog("preparing object-gfx (step 1)...  ");
    showProgress(kProgressObjectGraphics);
    AllocTypeUsedTable();
    LoadLevelUnitGfx();
    dbgLog("   ok.\n");
}

void logPlacedObjects()
{
    const COpsTable& table = opsTable();
    int32_t created = 0;
    for (int32_t i = 0; i < table.count(); ++i) {
        const _OPSRECORD& record = table.at(i);
        const _OBJECT* object = findObjectByOpsId(record.opsId);
        if (!object || object->sOpsId != record.opsId)
            continue;
        dbgLog("[level] placed object opsid %d: type %d, party %d at %d,%d\n", int(record.opsId), int(object->sGroup),
               int(object->sParty), int(record.x), int(record.y));
        ++created;
    }
    dbgLog("[level] %d placed objects created\n", int(created));
}

// Host: each party's supply and supply bound for the clients, party 0 first.
void announcePartySupplies()
{
    CNetMsgLayer& layer = netmsgLayer();
    for (int16_t i = 0; i < int16_t(std::size(g_parties)); ++i) {
        const _PARTY& party = g_parties[size_t(i)];
        netmsgWrite(layer, NetStream::Scheduled, NetMsg<NETMSG_SETPARTYSUPPLY>{i, party.sSupply});
        netmsgWrite(layer, NetStream::Scheduled, NetMsg<NETMSG_SETPARTYSUPPLYBOUND>{i, party.sSupplyBound});
    }
}

// Host or single play: the placed objects and the static push circles; a client gets them from
// the host.
// The placed buildings that take part in resource networks join them, in object order, mirrored
// to the clients, and a placed network building still entering runs its building-grid insertion,
// which makes it active (its storage counts from then on), sets its delivery point and leaves it
// ready (activity 4, as the building update's entry does). (The
// building grid's insertion step does this for buildings placed during play once the placement
// path runs it; until then this least call stands in for it at the start.)
void joinPlacedBuildingsToNetworks()
{
    CResNetworks& networks = resNetworks();
    forEachObjectPtr(&objectWorld().mainUsed, [&networks](_OBJECT* object) {
        if (object->sResNetIndex != -1 || !takesPartInResNetworks(object) || object->lUniqueId < 0 ||
            object->bDeleted)
            return 0;
        // The insertion joins the building itself when it is marked as a network member.
        const auto type = size_t(object->sGroup);
        if (object->sState == kStateEntering && typeLong(object->sGroup, kColResNetMember) != 0) {
            CResString* complex = type < g_typeTables.complexNames.size() ? g_typeTables.complexNames[type].get()
                                                                          : nullptr;
            onCBuildGridInsert(complex, object);
            // As the building update's entry does: the building stands ready.
            object->sActivity = kActivityReady;
        }
        if (object->sResNetIndex == -1)
            networks.addObject(object);
        return 0;
    });
}

void createPlacedObjects(const LevelStart& start)
{
    if (start.client)
        return;
    marker("placed objects");
    createOpsObjects(LevelGroundUsesTileSet(kEarthResourceTileSet));
    joinPlacedBuildingsToNetworks();
    logPlacedObjects();
    if (start.host)
        announcePartySupplies();
    sm_addLevelPushCircles();
}

// Host: the clients drop what they have and receive every object's whole state, then the squad
// links: each member after its squad's first joins the first's group. A client's copies are made
// here, so the squads they belong to are made here too.
void sendObjectStates()
{
    marker("object states");
    CNetMsgLayer& layer = netmsgLayer();
    netmsgWrite(layer, NetStream::Immediate, NetMsg<NETMSG_DELETEALLOBJECTS>{});
    resetAnnouncedObjectCount();
    forEachObjectPtr(&objectWorld().mainUsed, [&layer](_OBJECT* object) {
        writeObjectStateMessage(object, &layer);
        return 0;
    });
    forEachObjectPtr(&objectWorld().mainUsed, [&layer](_OBJECT* object) {
        const _OBJECT* first = getFirstObjectPtr(squadListOf(object));
        if (first && first != object) {
            layer.selectObject(NetStream::Immediate, object->sObjNr);
            netmsgWrite(layer, NetStream::Immediate, NetMsg<NETMSG_APPENDCMDGROUP>{first->sObjNr});
        }
        return 0;
    });
    layer.flush(NetStream::Immediate);
}

// Host: the clients' game clocks start together with its own. Client: waits for that.
bool syncClocks(const LevelStart& start)
{
    if (!start.host && !start.client)
        return true;
    marker("clock sync");
    const bool synced = start.host ? HostSyncClock(start.timeoutMs) : ClientWaitClockSync(start.timeoutMs);
    return synced || giveUpWaiting(start);
}

}  // namespace

// The minimap object's key: far above the world's keys (which count up from kFirstRunTimeKey) and
// clear of the bound-supply bit.
constexpr int32_t kMinimapKey = 0x1FFFFFF0;

void CreateMinimapObject()
{
    if (g_dedicatedServer)
        return;
    marker("minimap object");
    DeleteTemporaryObjects();
    CObjectWorld& world = objectWorld();
    const auto draw = int32_t(handlerTable().add(HandlerKind::Draw, &DrawMap, "DrawMap"));
    // The minimap is the window's alone (a dedicated server makes none): it leaves the world's key
    // counter as it is and takes a key of its own.
    const int32_t presetKey = world.presetKey;
    world.presetKey = kMinimapKey;
    _OBJECT* minimap = createObject(world, 0, kGroupMap, 0, 0, kTypeHandler, draw, kTypeValue, kTypeValue, kTypeValue,
                                    &world.pool2Used, &world.pool2Free);
    world.presetKey = presetKey;
    g_minimapObjectNumber = minimap ? minimap->sObjNr : int16_t(-1);
    // The pointer picks it (a click or a drag on it moves the view) whatever its type row says.
    if (minimap)
        minimap->bSelectable = 1;
}

namespace {

// False (with the problem) when the level's script cannot be loaded, compiled or started.
bool startGameScript(const LevelStart& start, std::string& problem)
{
    marker("game script");
    if (start.sameMap) {
        sm_restartGameScript();
        return true;
    }
    if (g_dedicatedServer)
        ProgressPrintStr("Initializing & compiling AI...\n", "%s");
    dbgLog("init & compiling AI...");
    showProgress(kProgressGameScript);
    const int32_t begin = GetTimeMs();
    if (!InitGameScript(start.level.c_str(), &problem)) {
        dbgLog("   failed.\n");
        return false;
    }
    char text[64];
    std::snprintf(text, sizeof text, "   ok. (%d ms)\n", int(GetTimeMs() - begin));
    report(text);
    drawMenuFrames();
    return true;
}

// The view starts centred on the mean position of the local party's placed objects, its units and
// buildings as the level places them, as far as the map allows; a party the level places nothing
// for starts at the map's top-left corner. The level's game script, started next, may move it.
void centreViewOnStart(const LevelStart& start)
{
    marker("view");
    std::vector<ObjectAnchor> anchors;
    const COpsTable& table = opsTable();
    for (int32_t i = 0; i < table.count(); ++i) {
        const _OPSRECORD& record = table.at(i);
        if (record.party == start.party && record.group > 0)
            anchors.push_back({record.x, record.y, 0.0f});
    }
    if (anchors.empty()) {
        g_viewX = 0;
        g_viewY = 0;
        ClampViewPos(g_mapPixelSize.width, g_mapPixelSize.height);
        return;
    }
    CenterViewOn(GroupAverageX(anchors), GroupAverageY(anchors), g_mapPixelSize.width, g_mapPixelSize.height);
}

void enterGameState(const LevelStart& start)
{
    marker("game state");
    ReadLevelResources();
    dbgLog("[level] '%s' started for party %d\n", start.level.c_str(), int(start.party));
    g_levelInitPhase = false;
    g_mapStartTimeMs = getTimeMsFloat();
    g_viewIsReset = false;
    g_gameState = kGameStateInGame;
    EnterGameState(kGameStateInGame);
}

// The menu music's stream fades out over 100 ms as the level comes up.
void fadeOutMenuStream()
{
    if (g_dedicatedServer)
        return;
    marker("sound streams");
    g_soundEngine.fadeOut(0, kMenuStreamFadeMs);
}

// Player input is off until the level's script turns it on: what the player held or chose goes.
void disablePlayerInput()
{
    marker("input off");
    resetInterfaceState();
    if (!cui_isEnabled())
        return;
    g_mouse.releaseButtons(false);
    g_selectionDrag.active = false;
    DeselectAll();
    cui_enable(false);
}

// Host: a ready request, then waits of stepMs (a "." each) until every player answered; a wait
// that began at begin gives up at the time limit.
bool requestReady(const LevelStart& start, int32_t begin, int32_t stepMs)
{
    SendRequestReady();
    while (!WaitForPlayersReady(stepMs)) {
        ProgressPrintStr(".", "%s");
        if (timedOut(begin, start))
            return giveUpWaiting(start);
    }
    return true;
}

// Host: every player answers two ready requests.
bool hostWaitPlayers(const LevelStart& start)
{
    report("Waiting for other players...\n");
    dbgLog("waiting for other players...\n");
    const int32_t begin = GetTimeMs();
    if (!requestReady(start, begin, kHostFirstWaitMs))
        return false;
    report("   ok. All players found...\n");
    if (g_dedicatedServer)
        ProgressPrintStr("Getting in sync with clients...", "%s");
    dbgLog("-------------------------------------------------------------\nsynchronizing...\n");
    ProgressPrintStr("[", "%s");
    if (!requestReady(start, begin, kHostWaitStepMs))
        return false;
    ProgressPrintStr("o]", "%s");
    drawMenuFrames();
    ProgressPrintStr("\n", "%s");
    return true;
}

// Host: once every player answered a last ready request, NETMSG_STARTLEVEL releases them.
bool hostStartLevel(const LevelStart& start)
{
    if (!requestReady(start, GetTimeMs(), kHostWaitStepMs))
        return false;
    drawMenuFrames();
    CNetMsgLayer& layer = netmsgLayer();
    layer.flush(NetStream::Immediate);
    netmsgWrite(layer, NetStream::Immediate, NetMsg<NETMSG_STARTLEVEL>{0});
    layer.flush(NetStream::Immediate);
    return true;
}

// Client: the host's ready requests, then its start message.
bool clientWaitStart(const LevelStart& start)
{
    dbgLog("CLIENT_CODE: Waiting for request ready ...\n");
    const int32_t begin = GetTimeMs();
    while (!WaitForRequestReady()) {
        ProgressPrintStr("x", "%s");
        if (timedOut(begin, start))
            return giveUpWaiting(start);
    }
    dbgLog("waiting for level start...");
    while (!WaitForLevelStart()) {
        ProgressPrintStr(".", "%s");
        if (timedOut(begin, start))
            return giveUpWaiting(start);
    }
    return true;
}

bool waitForPeers(const LevelStart& start)
{
    if (!start.host && !start.client)
        return true;
    if (!syncClocks(start))
        return false;
    marker("network waits");
    if (start.host)
        return hostWaitPlayers(start) && hostStartLevel(start);
    if (!clientWaitStart(start))
        return false;
    // From the start on the client's clock and tick follow the host's frames.
    netmsgSetStepsFromHost(&netmsgLayer(), true);
    g_clockFromHost = true;
    readLevelShapes(start);
    return true;
}

// The ground's texture cells of the last level go: the first frame composes every cell anew.
void resetGroundTextureOrigin()
{
    marker("ground texture");
    g_gfxEngine.groundGrid().reset();
}

// The texture caches start empty for the level; the min-tiles of its ground are cached ahead of the
// first frame until no cache has room. Without a graphics device there are no caches.
void precacheGround()
{
    if (g_dedicatedServer)
        return;
    marker("precaching");
    const bool device = HasGraphicsDevice();
    if (device) {
        g_gfxEngine.gfxCachesClear();
        g_gfxEngine.gfxCachesMinTileClear();
    }
    dbgLog("precaching...");
    showProgress(kProgressPrecache);
    const int32_t begin = GetTimeMs();
    const int32_t cached = device ? PrecacheLevelGroundMinTiles(g_gfxEngine) : 0;
    if (device)
        g_gfxEngine.gfxCachesUnlock();
    dbgLog(" %d mts cached - (%d ms)\n", int(cached), int(GetTimeMs() - begin));
}

}  // namespace

bool sm_setCurrentMapName(const char* name)
{
    const std::string text = name ? name : "";
    if (g_startedMapName == text)
        return true;
    g_startedMapName = text;
    return false;
}

void ForgetCurrentMapName()
{
    g_startedMapName.clear();
}

void sm_restartGameScript()
{
    CScriptEngineSlot& game = shellScripts().game;
    const bool client = css_isClient() && !css_isHost();
    if (game.start(client ? "main_client" : "main"))
        return;
    dbgLog("[E] sm_restartGameScript: %s\n", game.engine().getError());
}

void sm_setLoadProgress(int32_t step)
{
    CScriptThread* menu = shellScripts().menu.engine().runningThread;
    if (!menu)
        return;
    static CScript progress;  // kept for the program's life, as the menu's progress script
    char text[64];
    std::snprintf(text, sizeof text, "menu_setLoadProgress (%d);", int(step));
    if (CompileDirectScript(progress, menu, text))
        RunDirectScript(progress);
}

void sm_addLevelPushCircles()
{
    addPushCircleObjects(LevelGroundPushCircles());
}

void ResetInputAndLevelState(const std::string& level, int16_t party)
{
    resetInput();
    resetLevelState(level, party);
}

bool StartLevelSteps(const char* levelFile, const char* mapName, int16_t party)
{
    LevelStart start;
    start.level = levelPathOf(levelFile);
    start.mapName = mapName ? mapName : "";
    start.party = party;
    start.host = css_isHost();
    start.client = css_isClient() && !start.host;
    start.timeoutMs = levelStartTimeout();
    if (!acceptMapName(start))
        return false;
    announceStart(start);
    releaseFogMaps();
    ResetInputAndLevelState(start.level, start.party);
    seedGenerator();
    readLevelSettings(start);
    clearTriggers();
    std::string problem;
    if (!readPlacedObjects(start, problem)) {
        stopLevelStart(start, problem);
        return false;
    }
    runLoaderAtGameStart();
    if (!loadLevelData(start, problem)) {
        stopLevelStart(start, problem);
        return false;
    }
    createLevelGrids();
    prepath(start);
    createMinimap();
    createRouteMaps();
    readLevelShapes(start);
    prepareObjectGraphics(start);
    createPlacedObjects(start);
    if (!syncClocks(start))
        return false;
    if (start.host)
        sendObjectStates();
    CreateMinimapObject();
    centreViewOnStart(start);
    if (!startGameScript(start, problem)) {
        stopLevelStart(start, problem);
        return false;
    }
    enterGameState(start);
    fadeOutMenuStream();
    // The quick-select groups are cleared here (and the selection restored) once the in-game
    // input keeps them.
    disablePlayerInput();
    if (css_isNetGame())
        showProgress(kProgressSession);
    if (!waitForPeers(start))
        return false;
    resetGroundTextureOrigin();
    if (!syncClocks(start))
        return false;
    precacheGround();
    g_soundCalls.lastUnitVoiceMs = uint32_t(GetTimeMs());  // the unit voices keep their pause from here
    showProgress(kProgressDone);
    marker("done");
    return true;
}

void RestartLevelSteps(int32_t)
{
    if (g_currentLevelPath.empty()) {
        dbgLog("[W] sm_restartMap: no map is running\n");
        return;
    }
    LevelStart start;
    start.level = g_currentLevelPath;
    start.mapName = g_currentMapName;
    start.host = css_isHost();
    start.client = css_isClient() && !start.host;
    marker("restart");
    ResetCamera();
    ResetCineScope();
    shapeObjects().clear();
    objectWorld().deleteAllObjects();
    clearEffectLists();
    resetEmitterLineDistances();
    InitObjectPools();
    objectWorld().opsIds.clear();
    std::string problem;
    if (!LoadLevelGround(start.level.c_str(), &problem)) {
        stopLevelStart(start, problem);
        return;
    }
    resolveTypeTileGroups();
    createLevelGrids();
    // The grids were made anew: the route server forgets the steps of the deleted objects.
    prepath(start);
    if (ReadObjectDefinitions(("Levels\\" + start.level).c_str(), kObdReadAll, &problem) != 0) {
        stopLevelStart(start, problem);
        return;
    }
    createPlacedObjects(start);
    g_mapRestarted = true;
    g_mapStartTimeMs = getTimeMsFloat();
}

// The type's complex resource of the item-database tables.
static CResString* TypeComplexResource(int32_t type)
{
    const auto row = size_t(type);
    return type >= 0 && row < g_typeTables.complexNames.size() ? g_typeTables.complexNames[row].get() : nullptr;
}

void InstallLevelStartSteps()
{
    InstallGameViewProcessQueries();
    InstallBuildGridSquads();
    setTypeComplexLookup(TypeComplexResource);
    setObjectTypeNames(&g_idsGroup);
    setLevelStartSteps(StartLevelSteps);
    setLevelRestartSteps(RestartLevelSteps);
}

}  // namespace zq
