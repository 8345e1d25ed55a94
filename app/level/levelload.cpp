// The shell's part of a save game: the header values it keeps, its blocks of "[misc]" and the
// steps around what a load restores, in the order of a level start without placed objects.
#include "app/level/levelload.h"

#include "app/control/gamecontrol.h"
#include "app/frame/gamepause.h"
#include "app/frame/gametick.h"
#include "app/frame/gameframe.h"
#include "app/frame/objecttick.h"
#include "app/frame/gamewindow.h"
#include "app/frame/mainloop.h"
#include "app/input/keybindings.h"
#include "app/input/mousehandlersets.h"
#include "app/level/leavegame.h"
#include "app/level/levelsettings.h"
#include "app/level/levelstart.h"
#include "app/level/networkwaits.h"
#include "app/level/partysetup.h"
#include "app/scripts/startscripts.h"
#include "app/typedata/unitgfx.h"
#include "app/view/camera.h"
#include "app/view/cinescope.h"
#include "app/view/viewposition.h"
#include "app/world/levelattributegrid.h"
#include "app/world/levelground.h"
#include "app/world/levelroutes.h"
#include "app/world/sectorgrids.h"
#include "behaviour/effects/emitters.h"
#include "behaviour/effects/fxswitches.h"
#include "behaviour/events/eventservice.h"
#include "behaviour/orders/commandstepping.h"
#include "commands/input/selectioncalls.h"
#include "commands/session/sessions.h"
#include "gui/manager/guimanager.h"
#include "map/level/levelcalls.h"
#include "map/level/objectdefinitions.h"
#include "map/savegame/savegameshell.h"
#include "objects/interface/gameevents.h"
#include "objects/placed/opstable.h"
#include "objects/world/objectworld.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/scriptthread.h"

#include <cstring>
#include <vector>

namespace zq {

namespace {

void marker(const char* step)
{
    dbgLog("[levelload] %s\n", step);
}

bool isClient()
{
    return css_isClient() && !css_isHost();
}

// The camera as 44 bytes: nine floats and the two opsids, little-endian in field order.
std::array<uint8_t, kSavedCameraBytes> cameraBytes(const CameraState& camera)
{
    _datastream s(kSavedCameraBytes);
    s << camera.x << camera.y << camera.targetX << camera.targetY << camera.speed << camera.maxSpeed
      << camera.unused << camera.centreX << camera.centreY << camera.followOpsId << camera.highlightOpsId;
    std::array<uint8_t, kSavedCameraBytes> bytes{};
    std::memcpy(bytes.data(), s.getData(), bytes.size());
    return bytes;
}

CameraState cameraOf(const std::array<uint8_t, kSavedCameraBytes>& bytes)
{
    _datastream s(bytes.data(), kSavedCameraBytes);
    CameraState camera;
    s >> camera.x >> camera.y >> camera.targetX >> camera.targetY >> camera.speed >> camera.maxSpeed >>
        camera.unused >> camera.centreX >> camera.centreY >> camera.followOpsId >> camera.highlightOpsId;
    return camera;
}

class CShellSaveGame : public ISaveGameShell {
public:
    std::string levelName() override { return g_currentLevelPath; }
    std::string mapDisplayName() override { return g_currentMapName; }
    void scrollPos(int32_t& x, int32_t& y) override
    {
        x = g_viewX;
        y = g_viewY;
    }
    int32_t initEndPending() override { return g_levelInitPhase ? 1 : 0; }

    SavedCineScope cineScope() override
    {
        SavedCineScope scope;
        scope.flag = g_cineScope.instant;
        scope.word = uint16_t(g_cineScope.direction);
        scope.height = uint16_t(g_cineScope.barHeight);
        scope.time = g_cineScope.fraction;
        return scope;
    }
    std::array<uint8_t, kSavedCameraBytes> camera() override { return cameraBytes(g_camera); }
    void saveKeyBindings(_datastream& stream) override { g_keyBindings.save(stream); }
    bool checkKeyBindings(_datastream& stream) override
    {
        CKeyBindings scratch;
        return scratch.load(stream);
    }
    bool loadKeyBindings(_datastream& stream) override { return g_keyBindings.load(stream); }
    uint8_t inputEnabled() override { return cui_isEnabled() ? 1 : 0; }

    void beginLoad(SaveGameLevel& level) override
    {
        level.sameMap = sm_setCurrentMapName(level.level.c_str());
        marker("level state");
        // Also empties the selection sets, the host's mirrors and the quick-select groups; the
        // save's "[qs]" block then brings the groups back at the next frame.
        ResetInputAndLevelState(level.level, level.party);
        // The loaded effects keep no owner's list: their owners start new effects.
        clearEffectLists();
        resetEmitterLineDistances();
        g_currentMapName = level.mapName;
        marker("level ini");
        ReadLevelIni(level.level.c_str());
        marker("object definitions");
        freeObjectDefinitions();
        ReadObjectDefinitions(("Levels\\" + level.level).c_str(), kObdReadObjects);
        std::vector<int16_t> parties;
        for (int32_t i = 0; i < opsTable().count(); ++i)
            parties.push_back(opsTable().at(i).party);
        EnablePartiesFromOps(parties);
        marker("level data");
        if (level.sameMap)
            RebuildLevelGround();
        else
            LoadLevelGround(level.level.c_str());
    }

    void afterMapLayers(const SaveGameLevel& level) override
    {
        if (LevelGroundWidth() > 0)
            g_mapSize = {LevelGroundWidth() / 16, LevelGroundHeight() / 16};
        marker("level grids");
        CreateSectorGrids(g_mapPixelSize.width, g_mapPixelSize.height);
        CreateLevelAttributeGrid(g_mapPixelSize.width, g_mapPixelSize.height);
        CopyLevelGroundAttributes();
        CreateFowMaps();
        if (!isClient()) {
            marker("prepathing");
            StartLevelRoutes(level.level.c_str());
        }
    }

    void afterParties(const SaveGameLevel& level) override
    {
        if (level.sameMap)
            return;
        marker("object graphics");
        AllocTypeUsedTable();
        LoadLevelUnitGfx();
    }

    void beforeScriptState(const SaveGameLevel& level) override
    {
        marker("shapes");
        ReadObjectDefinitions(("Levels\\" + level.level).c_str(), kObdReadShapes);
        if (level.sameMap)
            return;
        marker("game script");
        if (!InitGameScript(level.level.c_str()))
            dbgLog("[W] the saved level '%s' runs without its game script\n", level.level.c_str());
    }

    void applyShellState(const SavedCineScope& scope, const std::array<uint8_t, kSavedCameraBytes>& camera) override
    {
        g_cineScope.instant = scope.flag;
        g_cineScope.direction = int16_t(scope.word);
        g_cineScope.barHeight = int16_t(scope.height);
        g_cineScope.fraction = scope.time;
        g_camera = cameraOf(camera);
    }

    void finishLoad(const SaveGameLevel& level, const SaveHeaderMisc& misc, uint8_t inputEnabled) override
    {
        marker("game state");
        dbgLog("[level] '%s' loaded for party %d\n", level.level.c_str(), int(level.party));
        g_levelInitPhase = misc.initEndPending != 0;
        g_viewIsReset = false;
        g_gameState = kGameStateInGame;
        EnterGameState(kGameStateInGame);
        cui_enable(inputEnabled != 0);
        // The load emptied the pools: the level's minimap object is made again.
        CreateMinimapObject();
        // The menu screens' scripted actions compile again against the restored script state.
        if (g_guiManager)
            g_guiManager->compileScripts();
        RunMenuScriptText("menu_onGameLoaded();");
        // The clock keeps the loaded tick: its time base restarts now.
        ResetGameTicks(misc.gameTick);
    }

    std::vector<int32_t> simCounters() override
    {
        std::vector<int32_t> values = GameTickStateValues();
        const std::vector<int32_t> frame = FrameSimStateValues();
        values.insert(values.end(), frame.begin(), frame.end());
        // The next script thread's id: a thread the scripts make after a load gets the id it would
        // have got (scripts read it, and object locks hold it).
        values.push_back(int32_t(CScriptThread::idCounter()));
        return values;
    }

    void restoreSimCounters(const std::vector<int32_t>& values) override
    {
        size_t at = 0;
        RestoreGameTickState(values, at);
        RestoreFrameSimState(values, at);
        if (values.size() > at && values[at] > 0)
            CScriptThread::restoreIdCounter(uint32_t(values[at]));
    }
};

CShellSaveGame g_shellSaveGame;

}  // namespace

void InstallSaveGameShell()
{
    setSaveGameShell(&g_shellSaveGame);
}

}  // namespace zq
