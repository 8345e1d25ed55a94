// The game-control commands of bus channel 0.
#include "app/control/gamecontrol.h"

#include "app/menu/ingamemenu.h"

#include "app/startup/commandline.h"
#include "app/scripts/directscript.h"
#include "app/reports/errorhandling.h"
#include "zqgen_lib/io/gamenames.h"
#include "app/frame/gamespeed.h"
#include "app/frame/gametick.h"
#include "app/frame/gamewindow.h"
#include "app/level/leavegame.h"
#include "app/level/levelglobals.h"
#include "app/level/levelstart.h"
#include "app/reports/logfiles.h"
#include "app/frame/mainloop.h"
#include "app/scripts/scriptengineslot.h"
#include "app/scripts/startscripts.h"
#include "app/settings/settings.h"
#include "app/settings/videosettings.h"
#include "app/view/viewposition.h"
#include "behaviour/orders/objectactions.h"
#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgids.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/localparty.h"
#include "commands/session/sessioncheck.h"
#include "commands/session/sessioncontrol.h"
#include "commands/session/sessions.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "gfx/gameengine/groundtexgrid.h"
#include "gui/manager/guimanager.h"
#include "hud/screenfader.h"
#include "map/level/levelcalls.h"
#include "map/savegame/savegame.h"
#include "map/savegame/savegamelist.h"
#include "net/chatclients.h"
#include "platform/files/ini.h"
#include "platform/window/windowsystem.h"
#include "platform/window/winmsg.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/text/string.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scripthandles.h"

#include <cctype>
#include <cstring>
#include <memory>

namespace zq {

bool g_endOfFrame = false;
bool g_exitRequested = false;
std::string g_currentMapName;

namespace {

// The minimap images' scales: minimap pixels per map pixel.
constexpr float kMinimapScale = 0.03125f;
constexpr float kMinimapSmallScale = 0.0078125f;

constexpr int32_t kTextSize = 1024;
constexpr const char* kLevelsFolder = "Levels\\";
// The chat client's state once a map has started.
constexpr uint8_t kChatStateInGame = 3;

ScriptTextRunner g_scriptTextRunner = RunScriptText;

using Text = char[kTextSize];

bool hasPrefix(const char* text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    for (size_t i = 0; i < n; ++i) {
        if (!text[i] || std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The name without the folder prefix and without an extension of letters and digits.
std::string stripName(const char* file, const char* folder)
{
    std::string name(hasPrefix(file, folder) ? file + std::strlen(folder) : file);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot + 1 < name.size() && name.find('\\', dot) == std::string::npos)
        name.resize(dot);
    return name;
}

// Reads the payload's arguments; false (logged) when the payload is too short for them.
bool payloadOk(_datastream& payload, int32_t command, bool textsOk = true)
{
    if (textsOk && !payload.hasFailed())
        return true;
    dbgLog("[W] game-control command %d: the payload is too short, ignored\n", int(command));
    return false;
}

// A text that does not fit what the payload holds (or the buffer) fails the whole payload.
bool readText(_datastream& payload, Text& text, bool& ok)
{
    ok = payload.readText(text) && ok;
    return ok;
}

// A file name that would leave its folder is refused with a log line.
bool isAccepted(bool safe, int32_t command, const char* kind, const char* file)
{
    if (!safe)
        dbgLog("[W] game-control command %d: the %s file '%s' is refused\n", int(command), kind, file);
    return safe;
}

CScriptThread* menuThread()
{
    return shellScripts().menu.engine().runningThread;
}

// The thread a game-control script text runs below: the game script's while a level runs (a
// network notice reaches the level's functions), else the menu script's.
CScriptThread* scriptTextThread()
{
    if (!g_currentLevelPath.empty()) {
        CScript& game = shellScripts().game.engine();
        if (CScriptThread* thread = game.runningThread ? game.runningThread : game.threads.at(0))
            return thread;
    }
    return menuThread();
}

void startMap(_datastream& payload, int32_t command)
{
    Text file;
    Text name;
    bool ok = true;
    readText(payload, file, ok);
    readText(payload, name, ok);
    payload.readUChar();  // start as a sub-mission: read past, not used
    if (!payloadOk(payload, command, ok))
        return;
    if (!isAccepted(IsSafeMapFile(file), command, "map", file))
        return;
    LeaveGame();
    // Every level starts with no desync seen and the host's state hashes counted from its start.
    resetSessionDesync();
    resetSessionHashStep();
    setSessionHashEvery(platform::iniGetInt(SettingsFilePath(), "MultiPlayer", "hashEvery", 250));
    setSessionHashDumps(platform::iniGetInt(SettingsFilePath(), "MultiPlayer", "hashDumps", 0) != 0);
    g_currentMapName = name;
    SetReportMapName(name);
    css_setSessionStarted();
    if (CUSHChatClient* chat = g_chatClients[0]) {
        chat->state = kChatStateInGame;
        chat->sendName();
    }
    // A level that did not start has said why and left the program in the menu.
    if (sm_startMap(file, name, css_isNetGame() ? getLocalSlotParty() : int16_t(1)))
        RunMenuScriptText("menu_switchToInGameMenu();");
    g_endOfFrame = true;
}

void stopSession()
{
    dbgLog("processing GCC_STOPSESSION...\n");
    css_set_quitOnEmptyPackageBuffer();
    LeaveGame();
    g_endOfFrame = true;
    if (g_dedicatedServer) {
        ProgressPrintInt(0, "------------------------------------------\nStarting next session...\n"
                            "------------------------------------------\n");
        css_createSession("dedicated session", 0);
        netmsgReset();
        netmsgResetImm();
    } else {
        ReturnToMenuState();
    }
    RunMenuScriptText("menu_switchToMainMenu();menu_gotoMenuEntry(0);");
}

void loadGame(_datastream& payload, int32_t command)
{
    Text file;
    bool ok = true;
    readText(payload, file, ok);
    const uint8_t keepPaused = payload.readUChar();
    if (!payloadOk(payload, command, ok))
        return;
    if (!isAccepted(IsSafeSaveFile(file), command, "save", file))
        return;
    sm_loadGame(file);
    g_gamePaused = keepPaused;
    g_endOfFrame = true;
    // game::load paused its caller and the caller's parents until the load was done. The load sets
    // the game script running; the menu script, which the load keeps, runs on as well, and after a
    // failed load so does the unchanged game script.
    shellScripts().game.engine().setPaused(false, false);
    shellScripts().menu.engine().setPaused(false, false);
}

// The menu frame runs the exit sequence once the fade is opaque black: a player's game leaves its
// level for the menu state, and the frame that left it ends. A dedicated server has no screen to
// fade: its main loop runs the exit sequence at its next step.
void exitGame()
{
    LeaveGame();
    g_exitRequested = true;
    g_soundNetCalls.music_fadeTo(0, kExitFadeMs);
    ScreenFaderSet(0);
    ScreenFaderFadeTo(kOpaqueBlack, kExitFadeMs);
    if (g_gameState == kGameStateInGame && !g_dedicatedServer) {
        ReturnToMenuState();
        g_endOfFrame = true;
    }
}

void initGraphics(_datastream& payload, int32_t command)
{
    payload.readLong();  // the window handle: the game window is used
    const bool fullScreen = payload.readLong() != 0;
    VideoSettings record;
    record.width = payload.readLong();
    record.height = payload.readLong();
    record.skipFrames = payload.readLong();
    record.refreshRate = payload.readLong();
    record.vsync = payload.readLong() != 0 ? 1 : 0;
    record.bitDepth = payload.readLong();
    if (!payloadOk(payload, command))
        return;
    dbgLog("MC_MASTER: GCC_GFXENGINE_INIT...\n");
    if (record.width <= 0 || record.height <= 0 || (fullScreen && !IsFullScreenModeOffered(record.width, record.height)))
        ResetToFallbackMode(record);
    ApplyWindowMode(fullScreen, record, false);
    g_gfxEngine.minimapCreate(g_mapPixelSize.width, g_mapPixelSize.height, kMinimapScale, kMinimapSmallScale);
}

void switchFullScreen(_datastream& payload, int32_t command)
{
    const uint8_t fullScreen = payload.readUChar();
    const int32_t width = payload.readLong();
    const int32_t height = payload.readLong();
    const uint8_t styleSwitch = payload.readUChar();
    if (!payloadOk(payload, command))
        return;
    dbgLog("MC_MASTER: GCC_GFXENGINE_SWITCHFS fs:%d x:%d y:%d swfs:%d...\n", int(fullScreen), int(width),
           int(height), int(styleSwitch));
    // The size is only logged: the mode records decide.
    ApplyWindowMode(fullScreen != 0, fullScreen ? g_videoSettings : g_videoSettingsW, styleSwitch != 0);
    groundTex_invalidateAll(g_viewX, g_viewY);
}

void killSession()
{
    dbgLog("processing GCC_KILLSESSION...\n");
    netmsgWrite(netmsgLayer(), NetStream::Scheduled, NetMsg<NETMSG_KILLSESSION>{});
    netmsgFlush();
    if (!g_dedicatedServer)
        g_localPlayer.inSession = 0;
    css_set_quitOnEmptyPackageBuffer();
}

void leaveSession()
{
    dbgLog("processing GCC_LEAVESESSION...\n");
    netmsgWrite(netmsgLayer(), NetStream::Immediate, NetMsg<NETMSG_LEAVESESSION>{g_localPlayer.number});
    netmsgFlushImm();
    css_set_quitOnEmptyPackageBuffer();
}

void saveGame(_datastream& payload, int32_t command)
{
    Text file;
    Text description;
    bool ok = true;
    readText(payload, file, ok);
    readText(payload, description, ok);
    if (!payloadOk(payload, command, ok))
        return;
    if (!isAccepted(IsSafeSaveFile(file), command, "save", file))
        return;
    sm_saveGame(file, description);
    RunMenuScriptText("menu_onGameSaved();");
}

void languageChanged()
{
    InitMenuScript(true);
    if (!g_guiManager)
        return;
    g_gfxEngine.gfxCachesClear();
    DestroyGuiManager();
    CreateGuiManager();
}

void showWindow(bool show)
{
    platform::WindowSystem* system = platform::WindowSystem::current();
    if (!system || !g_gameWindow)
        return;
    system->showWindow(g_gameWindow, show ? platform::SW_SHOW : platform::SW_HIDE);
}

void dumpScriptInfo(_datastream& payload, int32_t command)
{
    const uint32_t handle = payload.readULong();
    if (!payloadOk(payload, command))
        return;
    auto* text = static_cast<_string*>(scriptHandles().find(handle, SHK_STRING));
    if (!text) {
        dbgLog("[W] game-control command %d: no text behind the handle 0x%08X\n", int(command), unsigned(handle));
        return;
    }
    *text = shellScripts().game.engine().dumpDebugInfo(0);
}

void runScriptTextCommand(_datastream& payload, int32_t command)
{
    Text text;
    bool ok = true;
    readText(payload, text, ok);
    if (!payloadOk(payload, command, ok))
        return;
    CScriptThread* thread = scriptTextThread();
    if (!thread)
        return;
    static std::unique_ptr<CScript> kept = std::make_unique<CScript>();
    if (CompileDirectScript(*kept, thread, text))
        RunDirectScript(*kept);
}

}  // namespace

bool IsSafeMapFile(const char* file)
{
    return file && isSafeGameName(stripName(file, kLevelsFolder).c_str(), true);
}

bool IsSafeSaveFile(const char* file)
{
    return sm_isSafeSaveFile(file);
}

void SetScriptTextRunner(ScriptTextRunner runner)
{
    g_scriptTextRunner = runner ? runner : RunScriptText;
}

void RunMenuScriptText(const char* text)
{
    g_scriptTextRunner(text);
}

void RunScriptText(const char* text)
{
    CScript script;
    if (CScriptThread* thread = menuThread())
        CompileDirectScript(script, thread, text);
    RunDirectScript(script);
}

void ProcessEscapeKey()
{
    LogFlush();
    NetLogFlush();
    dbgLog("ProcessEscapeKey() called...\n");
    _message::getInstance().postValues(kGameControlChannelId, GCC_STOPSESSION, 0);
    ReturnToMenuState();
    FadeOutGameSounds();
}

int32_t OnGameControlCommand(int32_t, _datastream& payload, void*)
{
    const int32_t command = payload.readLong();
    if (payload.hasFailed())
        return 0;
    switch (command) {
    case GCC_STARTMAP:
    case GCC_STARTSUBMAP: startMap(payload, command); break;
    case GCC_STOPSESSION: stopSession(); break;
    case GCC_LOADGAME:
    case GCC_LOADGAME2: loadGame(payload, command); break;
    case GCC_EXITGAME: exitGame(); break;
    case GCC_GFXENGINE_INIT: initGraphics(payload, command); break;
    case GCC_SWITCHFS: switchFullScreen(payload, command); break;
    case GCC_PAUSE: {
        const int32_t pause = payload.readLong();
        if (payloadOk(payload, command))
            do_game_pause(pause != 0);
        break;
    }
    case GCC_SETSPEED: {
        const float speed = payload.readFloat();
        if (payloadOk(payload, command))
            SetSpeedFactor(speed);
        break;
    }
    case GCC_KILLSESSION: killSession(); break;
    case GCC_LEAVESESSION: leaveSession(); break;
    case GCC_RESTARTMAP: {
        const int32_t value = payload.readLong();
        if (payloadOk(payload, command))
            sm_restartMap(value);
        break;
    }
    case GCC_SAVEGAME: saveGame(payload, command); break;
    case GCC_LANGUAGECHANGED: languageChanged(); break;
    case GCC_SHOWWINDOW: showWindow(true); break;
    case GCC_HIDEWINDOW: showWindow(false); break;
    case GCC_SETMAXEXECUTIONTIME: {
        const float budget = payload.readFloat();
        if (payloadOk(payload, command))
            shellScripts().game.engine().timeBudgetMs = budget;
        break;
    }
    case GCC_DUMPSCRIPTINFO: dumpScriptInfo(payload, command); break;
    case GCC_RUNSCRIPTTEXT: runScriptTextCommand(payload, command); break;
    case GCC_INGAMEMENU: {
        const int32_t open = payload.readLong();
        if (payloadOk(payload, command))
            SetInGameMenuOpen(open != 0);
        break;
    }
    default: break;
    }
    return 0;
}

}  // namespace zq
