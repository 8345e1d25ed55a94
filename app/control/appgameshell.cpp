// The application's game shell, installed at start-up.
#include "app/control/appgameshell.h"
#include "app/menu/ingamemenu.h"

#include "app/input/selectionrect.h"

#include "app/view/camera.h"
#include "app/view/cinescope.h"
#include "app/startup/commandline.h"
#include "app/devtools/developermode.h"
#include "app/devtools/developershell.h"
#include "app/scripts/directscript.h"
#include "app/control/gamecontrol.h"
#include "app/frame/gamepause.h"
#include "app/frame/gamespeed.h"
#include "app/frame/gamewindow.h"
#include "app/frame/gametick.h"
#include "app/frame/hostclock.h"
#include "app/menu/levellist.h"
#include "app/level/levelglobals.h"
#include "app/level/levelstart.h"
#include "app/level/networkwaits.h"
#include "map/level/objectdefinitions.h"
#include "objects/placed/opstable.h"
#include "zqgen_lib/io/gamenames.h"
#include "app/typedata/idtables.h"
#include "app/typedata/typetables.h"
#include "app/reports/logfiles.h"
#include "app/frame/mainloop.h"
#include "app/input/keybindings.h"
#include "app/input/keycommands.h"
#include "app/input/keysets.h"
#include "app/input/mouse.h"
#include "app/scripts/scriptengineslot.h"
#include "app/settings/settings.h"
#include "app/settings/videosettings.h"
#include "app/view/viewposition.h"
#include "app/world/levelground.h"
#include "app/reports/errorhandling.h"
#include "commands/session/chatline.h"
#include "commands/session/sessioncheck.h"
#include "commands/session/sessions.h"
#include "behaviour/view/viewcontrol.h"
#include "objects/orders/commandlists.h"
#include "behaviour/party/party.h"
#include "hud/mousecommands.h"
#include "map/level/levelcalls.h"
#include "platform/files/ini.h"
#include "zqscript_lib/values/scripthandles.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/time/gametime.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqscript_lib/scriptthread.h"
#include "app/level/levelsettings.h"
#include "app/scripts/gamescripts.h"
#include "app/input/keycommands.h"
#include "net/masterclient.h"
#include "net/udp.h"
#include "scriptif/gamefunctions/languagevoice.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zq {

// Gives other parts of the program one object through which they read and change the application's
// state. Most calls pass straight to program globals or free functions, while the object itself
// keeps the custom-message scripts and a few flags. Requests such as starting a map travel as
// messages on the game-control channel instead of being carried out here. At start-up
// InstallAppGameShell registers the single shell under two interfaces and hands out the hooks
// through which session checks, error boxes and the command list reach the program.
int32_t AppGameShell::gameTick() const
{
    return lCurrentTick;
}

void AppGameShell::setGameTick(int32_t tick)
{
    // A client's clock stepped by the host's frames already stands where the host's messages
    // name it.
    if (g_clockFromHost)
        return;
    // Current and previous tick move together, so a jump of the clock does not show up as elapsed
    // ticks between them.
    lCurrentTick = tick;
    g_prevTick = tick;
    setGameTime(tick);
}

void AppGameShell::resetGameClock()
{
    ResetGameTicks(0);
}

void AppGameShell::updateGameClock()
{
    // The host's frames already step this clock; a local update would advance it a second time.
    if (g_clockFromHost)
        return;
    UpdateGameTicks(0);
}

int32_t AppGameShell::frameCounter() const
{
    return int32_t(g_frameCounter);
}

float AppGameShell::gameSpeed() const
{
    return g_speedFactor;
}

void AppGameShell::setGameSpeed(float factor)
{
    SetSpeedFactor(factor);
}

// Mind the similar names: SetGameSpeed takes a step, narrowed here to 16 bits, while setGameSpeed
// above passes a factor to SetSpeedFactor.
void AppGameShell::stepGameSpeed(int32_t step)
{
    SetGameSpeed(int16_t(step));
}

bool AppGameShell::isPaused() const
{
    return g_gamePaused != 0;
}

void AppGameShell::setPaused(bool paused)
{
    // Sets the flag alone and does not go through do_game_pause, which the error boxes use.
    g_gamePaused = paused ? 1 : 0;
}

int16_t AppGameShell::netLogMode() const
{
    return g_netLogMode;
}

void AppGameShell::netLog(const char* text)
{
    // The text goes in as an argument of "%s", so percent signs inside it are printed and not read
    // as conversions.
    NetLogPrintf("%s", text);
}

void AppGameShell::progressPrint(const char* text)
{
    ProgressPrintStr(text, "%s");
}

bool AppGameShell::isDedicatedServer() const
{
    return g_dedicatedServer;
}

CScript* AppGameShell::gameScript()
{
    return &shellScripts().game.engine();
}

// Compiles and runs a message's code under the first thread of the level script. Two script
// objects are kept, slot 0 for the host family and slot 1 for the rest, each made on first use and
// reused by later messages. The result is true only when setting, compiling and running all
// succeed; each failure is logged with the code.
bool AppGameShell::runCustomScript(bool hostFamily, const char* code)
{
    CScript* parent = gameScript();
    CScriptThread* parentThread = parent ? parent->threads.at(0) : nullptr;
    if (!parentThread) {
        dbgLog("[netmsg] custom message without a running level script: %s\n", code);
        return false;
    }
    std::unique_ptr<CScript>& script = m_customScripts[hostFamily ? 0 : 1];
    if (!script)
        script = std::make_unique<CScript>();
    // A reused object still holds the previous message's script, so it is cleared and given its
    // parent thread before the new code goes in.
    script->clear();
    script->setParentThread(parentThread);
    if (!script->setDirectCode(code) || !script->compile()) {
        dbgLog("[netmsg] custom message script does not compile: %s\n", code);
        return false;
    }
    if (script->run(nullptr) != 0) {
        dbgLog("[netmsg] custom message script failed: %s\n", code);
        return false;
    }
    return true;
}

bool AppGameShell::runGameScriptText(const char* code)
{
    CScript* parent = gameScript();
    CScriptThread* parentThread = parent ? parent->threads.at(0) : nullptr;
    if (!parentThread)
        return false;
    // Unlike the scripts of runCustomScript this one is a local object, gone when the call
    // returns.
    CScript script;
    return CompileDirectScript(script, parentThread, code) && RunDirectScript(script);
}

void AppGameShell::postGameControl(int32_t command, int32_t value)
{
    _message::getInstance().postValues(kGameControlChannelId, command, value);
}

void AppGameShell::resetMouseMode()
{
    // Outside relative mode the buttons and the cursor stay as they are.
    if (!g_mouse.relativeMode())
        return;
    g_mouse.releaseButtons(false);
    g_mouse.setCursorPos(g_gameWindow, g_screenHeight / 2, g_screenWidth / 2);
    g_mouse.setRelativeMode(false);
}

void AppGameShell::releaseMouseInput(bool centreCursor)
{
    g_mouse.releaseButtons(false);
    if (centreCursor)
        g_mouse.setCursorPos(g_gameWindow, g_screenHeight / 2, g_screenWidth / 2);
    else
        g_selectionDrag.active = false;
}

void AppGameShell::releaseMouseButtons(bool suspend)
{
    g_mouse.releaseButtons(suspend);
}

void AppGameShell::fadeOutGameSounds()
{
    FadeOutGameSounds();
}

const char* AppGameShell::commandLineSessionHost() const
{
    return g_sessionHost;
}

const char* AppGameShell::commandLineSessionPort() const
{
    return g_sessionPort;
}

void AppGameShell::centreViewOn(int32_t x, int32_t y)
{
    CenterViewOn(x, y, g_mapPixelSize.width, g_mapPixelSize.height);
}

void AppGameShell::startCameraMove(int32_t x, int32_t y)
{
    // The start is the map point at the middle of the screen: a view at x 1000 on a screen 800
    // wide starts from 1400.
    CameraScrollTo(float(g_viewX + g_screenWidth / 2), float(g_viewY + g_screenHeight / 2), float(x), float(y));
}

void AppGameShell::setCineScope(bool show, bool instant)
{
    if (!instant) {
        CineScopeShow(show);
        return;
    }
    // The instant path bypasses CineScopeShow and writes the end state itself: fraction 1 or 0 and
    // no direction left to move in.
    g_cineScope.fraction = show ? 1.0f : 0.0f;
    g_cineScope.direction = 0;
    g_cineScope.instant = show ? 1 : 0;
}

// Filled by setMouseHandling and setScrollSettings; the shell does not read it back.
ScriptInputSettings g_scriptSettings;
double g_mapStartTimeMs = 0.0;

namespace {
// The mini-map image's pixels per map pixel, as the level start creates it.
constexpr float kScriptMiniMapFactor = 1.0f / 32.0f;
}  // namespace

void AppGameShell::lockCamera(int32_t opsId)
{
    const float x = float(g_viewX + g_screenWidth / 2);
    const float y = float(g_viewY + g_screenHeight / 2);
    // Start and target are the same point, so this scroll has no distance to cover. The object to
    // follow is written afterwards, so the call cannot overwrite it.
    CameraScrollTo(x, y, x, y);
    g_camera.followOpsId = opsId;
}

void AppGameShell::setCameraSpeed(float speed)
{
    g_camera.maxSpeed = speed;
}

void AppGameShell::setCameraCentre(float x, float y)
{
    g_camera.centreX = x;
    g_camera.centreY = y;
}

void AppGameShell::setCameraHighlight(int32_t opsId)
{
    g_camera.highlightOpsId = opsId;
}

bool AppGameShell::isCameraMoving() const
{
    return IsCameraMoving(g_camera);
}

void AppGameShell::reapplyWindowMode()
{
    // Full screen and window mode have separate settings, and the set passed must match the flag
    // passed with it.
    ApplyWindowMode(g_fullScreen, g_fullScreen ? g_videoSettings : g_videoSettingsW, true);
}

void AppGameShell::setMouseHandling(int32_t scheme)
{
    // The scheme the in-game mouse commands follow from now on.
    g_scriptSettings.mouseHandling = scheme;
    // mouseButtonScheme reports this 16-bit copy, not the value in the script settings.
    g_igMouse.scheme = int16_t(scheme);
}

void AppGameShell::setScrollSettings(int32_t minSpeed, int32_t maxSpeed, int32_t increase, int32_t delay)
{
    g_scriptSettings.scrollMinSpeed = minSpeed;
    g_scriptSettings.scrollMaxSpeed = maxSpeed;
    g_scriptSettings.scrollIncrease = increase;
    g_scriptSettings.scrollDelay = delay;
}

void AppGameShell::setMiniMapVisible(bool visible)
{
    g_miniMapVisible = visible;
}

double AppGameShell::mapStartTimeMs() const
{
    return g_mapStartTimeMs;
}

float AppGameShell::miniMapFactor() const
{
    return kScriptMiniMapFactor;
}

int32_t AppGameShell::mapPixelWidth() const
{
    return g_mapPixelSize.width;
}

int32_t AppGameShell::mapPixelHeight() const
{
    return g_mapPixelSize.height;
}

bool AppGameShell::renderMiniMap(CMemRectBuffer& image, float scale)
{
    // Without a level ground the image is left untouched and the caller learns it from the false
    // result.
    if (LevelGroundWidth() <= 0 || LevelGroundHeight() <= 0)
        return false;
    RenderLevelGroundMiniMap(image, scale);
    return true;
}

const char* AppGameShell::currentMapName() const
{
    // Points into the global string, so the text must be copied if it is needed after the map name
    // changes.
    return g_currentMapName.c_str();
}

bool AppGameShell::adoptRunningScript(std::unique_ptr<CScript>& script)
{
    // Ownership moves into the list and the caller's pointer is empty afterwards.
    g_runningScripts.push_back(std::move(script));
    return true;
}

bool AppGameShell::isRunningScriptThread(int32_t threadId) const
{
    for (const std::unique_ptr<CScript>& script : g_runningScripts) {
        // Only a script's first thread is compared, and the count is tested first so that a script
        // without threads is passed over. A thread that has ended no longer counts as running,
        // even when its id matches.
        const CScriptThread* first = script->threads.count() > 0 ? script->threads.at(0) : nullptr;
        if (first && first->threadId == uint32_t(threadId) && !(first->flags & CScriptThread::TF_ENDED))
            return true;
    }
    return false;
}

void AppGameShell::postGameControlText(int32_t command, const char* text)
{
    // The command leads the payload and its text follows; a reader has to take them in that order.
    // postStartGame builds its message on the same pattern with more fields.
    _datastream payload(256);
    payload.writeLong(command);
    payload.writeText(text);
    _message::getInstance().post(kGameControlChannelId, payload);
}

int32_t AppGameShell::levelCount() const
{
    return g_levelCount;
}

const char* AppGameShell::levelName(int32_t index) const
{
    // A bad index or an unset path gives an empty string, so the result is never null.
    if (index < 0 || index >= g_levelCount || !g_levelPaths[index])
        return "";
    return g_levelPaths[index];
}

void AppGameShell::setCurrentLevel(int32_t index)
{
    m_currentLevel = index;
}

void AppGameShell::loadLevelObjects(const char* levelName)
{
    // The level's placed objects over the table; the parties that own them take part.
    if (!levelName || !isSafeGameName(levelName, true))
        return;
    // Has to come before the loop, which collects the parties from the object table.
    ReadObjectDefinitions((std::string("Levels\\") + levelName).c_str(), kObdReadObjects);
    std::vector<int16_t> parties;
    const COpsTable& table = opsTable();
    // Adds one entry per object without removing repeats: a party that owns 20 objects is listed
    // 20 times.
    for (int32_t i = 0; i < table.count(); ++i)
        parties.push_back(table.at(i).party);
    EnablePartiesFromOps(parties);
}

bool AppGameShell::isPartyEnabled(int32_t party) const
{
    return party >= 0 && party < kPartyRecordCount;
}

bool AppGameShell::setGroupPoints(int32_t table, int32_t group, CMeshes* meshes)
{
    // The five tables the scripts fill come first in the named-point tables.
    constexpr int32_t kScriptPointTables = 5;
    // Tables 0 to 4 are accepted. Negative groups are refused here, before the conversion to an
    // unsigned index.
    if (table < 0 || table >= kScriptPointTables || group < 0)
        return false;
    std::vector<CMeshes*>& entries = g_typeTables.namedPoints[size_t(table)];
    // The table is not grown to fit: with three groups, 0 to 2 can be set and 3 returns false.
    if (size_t(group) >= entries.size())
        return false;
    // Only the pointer is stored, so the meshes must live as long as the entry is used. The
    // pointer it replaces is not freed, and null is accepted.
    entries[size_t(group)] = meshes;
    return true;
}

const char* AppGameShell::gameFolder() const
{
    // Static so that the returned text outlives the call; the next call overwrites it, so a caller
    // that keeps the folder must copy it.
    static std::string folder;
    std::error_code error;
    // With an error code the query does not throw; on failure the path is empty and so is the
    // result.
    folder = std::filesystem::current_path(error).string();
    return folder.c_str();
}

void AppGameShell::postStartGame(const char* mapFile, const char* mapName)
{
    _datastream payload(256);
    payload.writeLong(GCC_STARTMAP);
    payload.writeText(mapFile);
    payload.writeText(mapName);
    payload << uint8_t(1);
    _message::getInstance().post(kGameControlChannelId, payload);
}

void AppGameShell::resumeIfNoPlayerPaused()
{
    ResumeIfNoPlayerInMenu();
}

void AppGameShell::setSessionKilled()
{
    sessionKilled = true;
}

void AppGameShell::setForcedInterface(bool on)
{
    forcedInterface = on;
}

void AppGameShell::setForcedMouse(bool on)
{
    forcedMouse = on;
}

void AppGameShell::setLevelInitialising(bool on)
{
    // While this is set, the session checks' levelRunning hook answers false even in the in-game
    // state.
    g_levelInitPhase = on;
}

void AppGameShell::setScrollPos(int32_t x, int32_t y)
{
    scrollX = x;
    scrollY = y;
}

const char* AppGameShell::commandName(int32_t code) const
{
    return g_idsCmd.getName(code);
}

int32_t AppGameShell::developerLevel() const
{
    return g_devLevel;
}

GameView AppGameShell::view() const
{
    return {g_viewX, g_viewY, g_screenWidth, g_screenHeight};
}

void AppGameShell::setViewOrigin(int32_t x, int32_t y)
{
    g_viewX = x;
    g_viewY = y;
}

int32_t AppGameShell::mouseButtonScheme() const
{
    return g_igMouse.scheme;
}

bool AppGameShell::isKeyBindingPressed(int32_t binding) const
{
    // The zq:: prefix reaches the free function; the bare name would find this member, which takes
    // a single argument.
    return zq::isKeyBindingPressed(g_keysModifier, int16_t(binding));
}

int32_t AppGameShell::mouseScreenX() const
{
    return g_mouseX;
}

int32_t AppGameShell::mouseScreenY() const
{
    return g_mouseY;
}

bool AppGameShell::isMouseDragging() const
{
    // Either kind of drag counts: the mouse's own or an active selection rectangle.
    return g_mouse.isDragging() || g_selectionDrag.active;
}

bool AppGameShell::isInputLocked() const
{
    return IsInGameMenuOpen();
}

bool AppGameShell::isMouseButtonDown(int32_t button) const
{
    // The range test comes first, so isRawDown is asked only about buttons 0 to 2.
    return button >= 0 && button < 3 && g_mouse.isRawDown(button);
}

void AppGameShell::bindScriptKey(int32_t attributes, char key, const char* script, bool ownThread)
{
    // The last argument is the reverse of ownThread: a script wanting its own thread passes false.
    // A null script is bound as empty text.
    g_keyBindings.bindScript(attributes, key, script ? script : "", !ownThread);
}

void AppGameShell::clearScriptKeys()
{
    g_keyBindings.clear();
}

uint32_t AppGameShell::modifierKeys() const
{
    return g_modifierKeys;
}

void AppGameShell::setModifierKeys(uint32_t keys)
{
    g_modifierKeys = keys;
}

bool AppGameShell::isMouseCommandForced() const
{
    return forcedMouse;
}

bool AppGameShell::clientDebugRequests() const
{
    // Asked again at each call, not kept in the shell. Only the value 1 switches it on.
    return platform::iniGetInt(SettingsFilePath(), "MultiPlayer", "clientDebugRequests", 0) == 1;
}

std::string AppGameShell::readSetting(const char* section, const char* key) const
{
    // A missing entry and an empty one both come back as an empty string, so callers cannot tell
    // them apart. Null names are replaced by empty ones.
    return platform::iniRead(SettingsFilePath(), section ? section : "", key ? key : "").value_or("");
}

bool AppGameShell::writeSetting(const char* section, const char* key, const char* value)
{
    return WriteSetting(section, key, value);
}

const char* AppGameShell::languageCode(Language which) const
{
    switch (which) {
    case Language::Voice: return g_languageVoice;
    case Language::Set: return g_languageSet;
    default: return g_language;
    }
}

void AppGameShell::setLanguageCode(Language which, const char* code)
{
    // The voice code is passed on to its own function, null included; from there on only the text
    // language with a code given is changed, and a request for Language::Set is ignored.
    if (which == Language::Voice) {
        game::setLanguageVoice(code);
        return;
    }
    if (which != Language::Text || !code)
        return;
    // Keeps at most the first two characters: "deutsch" becomes "de". The shortened code is also
    // what goes into the settings, so both agree.
    std::snprintf(g_language, sizeof g_language, "%.2s", code);
    WriteSetting("General", "Language", g_language);
}

const char* AppGameShell::currentMapFile() const
{
    return g_currentLevelPath.c_str();
}

void AppGameShell::endLevelInitialisation()
{
    // The reset comes first so that it cannot undo what reading the resources sets up.
    ResetLevelGlobals();
    ReadLevelResources();
}

void AppGameShell::requestLevelScriptReload()
{
    // Only raises the request; the script is not reloaded within this call.
    g_loadGameScriptRequested = true;
}

const char* AppGameShell::masterServers() const
{
    return g_masterServer;
}

void AppGameShell::setClientLatency(int32_t milliseconds)
{
    g_netClientLatency = milliseconds;
}

void AppGameShell::reportVersionType(int16_t versionType)
{
    g_versionType = versionType;
    CUSHMaster master(_udp::getInstance(), g_masterServer);
    master.sendVersionType(versionType);
    master.sendVersionType(versionType);
}

namespace {

// Made on the first call, then shared by both installed interfaces, the mouse position source and
// IsGuiMouseForced, which therefore all see the same flags.
AppGameShell& appGameShell()
{
    // The custom-message scripts the shell keeps hold texts in the script handle table, and they go
    // with the shell at the program's end: the table is made first, so that it goes after the shell.
    scriptHandles();
    static AppGameShell shell;
    return shell;
}

}  // namespace

namespace {

// What the session checks ask of the program: whether a level runs, how a client leaves on a
// desync, where session notices go and how many players a start request waits for.
void installSessionCheckHooks()
{
    SessionCheckHooks hooks;
    // Both conditions are needed: the in-game state can already hold while the level is still
    // being initialised.
    hooks.levelRunning = [] { return g_gameState == kGameStateInGame && !g_levelInitPhase; };
    hooks.notice = [](const char* text) {
        // A dedicated server writes the notice to its progress output; other programs show it in
        // the chat lines.
        if (g_dedicatedServer)
            ProgressPrintStr(text, "%s");
        else
            chatPrintInfo(text);
    };
    // The client leaves as the leave command does and returns to the menu; the player reads why in
    // the chat lines and the log.
    hooks.leaveOnDesync = [](const char* reason) {
        char text[192];
        // The buffer limits the line to 191 characters; a longer reason is cut, and the text after
        // it is lost with it.
        std::snprintf(text, sizeof text, "This game no longer follows the host's (%s): leaving the session\n", reason);
        chatPrintInfo(text);
        _message& bus = _message::getInstance();
        bus.postValues(kGameControlChannelId, GCC_LEAVESESSION, 0);
        bus.postValues(kGameControlChannelId, GCC_STOPSESSION, 0);
    };
    // Without a setting the count falls back to 1, so a start request waits for a single player.
    hooks.startPlayers = [] { return platform::iniGetInt(SettingsFilePath(), "MultiPlayer", "startPlayers", 1); };
    hooks.frameStep = [](int32_t clock, int32_t frameMs) { StepGameClockFromHost(clock, frameMs); };
    setSessionCheckHooks(std::move(hooks));
}

}  // namespace

void InstallAppGameShell()
{
    // The same object serves both interfaces. It is static, so the installed pointers stay valid
    // after this function returns.
    installGameShell(&appGameShell());
    installStagingShell(&appGameShell());
    InstallAppDeveloperShell();
    // An error box pauses the game as the pause key does; a client's box stops its own frame only
    // (a client's pause would be a request that stops the host and every other player).
    SetErrorPauseFunc([](bool pause) {
        // A program that is host and client at once does not return here and pauses the session.
        if (css_isClient() && !css_isHost())
            return;
        do_game_pause(pause);
    });
    installSessionCheckHooks();
    // The command list's point search reads the map point under the mouse pointer.
    setMouseMapPositionSource([](int32_t& x, int32_t& y) {
        const AppGameShell& shell = appGameShell();
        const GameView view = shell.view();
        // Screen position plus view origin gives the map point: a view at left 1000 with the
        // pointer at 250 reads map x 1250.
        x = view.left + shell.mouseScreenX();
        y = view.top + shell.mouseScreenY();
        return true;
    });
}

bool IsGuiMouseForced()
{
    // The same flag that setForcedMouse writes and isMouseCommandForced returns, offered to
    // callers without a shell pointer.
    return appGameShell().forcedMouse;
}

}  // namespace zq
