// Initialisation: the command line, then the steps of a player's game or a dedicated server.
#include "app/startup/initgame.h"

#include "app/typedata/animtables.h"
#include "app/startup/commandline.h"
#include "app/startup/displaysetup.h"
#include "app/reports/errorhandling.h"
#include "app/control/gamemessageactions.h"
#include "zqgen_lib/io/gamenames.h"
#include "app/typedata/itemdbloader.h"
#include "app/menu/levellist.h"
#include "app/reports/logfiles.h"
#include "app/settings/settings.h"
#include "app/scripts/startscripts.h"
#include "app/startup/startupservices.h"
#include "app/frame/gamewindow.h"
#include "app/frame/streamingsoundthread.h"
#include "app/menu/introsound.h"
#include "app/settings/videosettings.h"
#include "behaviour/party/party.h"
#include "behaviour/party/partycolors.h"
#include "commands/netmsg.h"
#include "gfx/draw/drawsprites.h"
#include "commands/replication/effectmessages.h"
#include "commands/session/sessions.h"
#include "commands/replication/soundmessages.h"
#include "gfx/display/displaymodeenumerator.h"
#include "hud/consolebuffer.h"
#include "map/level/levelstate.h"
#include "platform/files/files.h"
#include "platform/msgbox/msgbox.h"
#include "platform/process/termination.h"
#include "scriptif/gamefunctions/languagevoice.h"
#include "sound/directsound.h"
#include "sound/soundcalls.h"
#include "sound/soundnet.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/system/lock.h"
#include "zqscript_lib/scriptsourcefile.h"

#include <cstdio>
#include <memory>
#include <string>

namespace zq {

bool g_toolModeRan = false;

namespace {

constexpr const char* kDedicatedSessionName = "dedicated session";

void step(const char* text)
{
    dbgLog("[init] %s\n", text);
}

std::unique_ptr<DisplayModeEnumerator> g_displayModes;

SettingsContext settingsContext()
{
    SettingsContext context;
    context.dedicatedServer = g_dedicatedServer;
    context.windowedFromCommandLine = g_forceWindowed;
    if (g_displayModes && g_displayModes->isEnumerated())
        context.displayModes = g_displayModes.get();
    return context;
}

// The language names become parts of paths ("lng\%s\..."): anything but letters, digits, '_'
// and '-' falls back to English.
void checkLanguageNames()
{
    for (char* name : {g_language, g_languageVoice}) {
        if (isSafeGameName(name, false))
            continue;
        dbgLog("[init] the language '%s' is no valid language name; English is used\n", name);
        std::snprintf(name, kLanguageCodeSize, "en");
    }
}

// The item database cannot be read: the game cannot start. One message says why, in the log and
// in a box (on a dedicated server, or without a display, on standard error); it is no crash.
bool refuseItemDb()
{
    const std::string& problem = ItemDbLoadProblem();
    dbgLog("[E] the game cannot start: %s\n", problem.c_str());
    if (!g_dedicatedServer)
        InstallWindowMessageBoxes();
    const std::string text = "The game cannot start:\n" + problem;
    messageBox(text.c_str(), "Error", platform::kMbOk | platform::kMbIconError);
    return false;
}

bool initPlayersGame()
{
    // Ctrl+C, SIGTERM and SIGHUP end the game in order (SDL's own handlers would only post a quit
    // event, which a message box or the intro video never reads).
    platform::watchTerminationRequests();
    step("display modes");
    if (!g_displayModes->enumerate()) {
        dbgLog("[init] no display modes: the game cannot start without a display\n");
        return false;
    }
    step("settings");
    if (!ReadSettings(settingsContext()))
        return refuseItemDb();
    checkLanguageNames();
    step("text databases");
    LoadAllTextDbs();
    step("game window");
    if (!CreateGameWindow())
        return false;
    InitErrorBoxHooks(g_gameWindow, nullptr, nullptr);
    step("window mode");
    ApplyWindowMode(g_fullScreen, g_fullScreen ? g_videoSettings : g_videoSettingsW, true);
    return true;
}

bool initDedicatedServer()
{
    // Ctrl+C, SIGTERM and SIGHUP end the server in order, also when they come during start-up.
    platform::watchTerminationRequests();
    step("game window (dedicated server)");
    if (!CreateGameWindow())
        return false;
    step("settings");
    if (!ReadSettings(settingsContext()))
        return refuseItemDb();
    InitErrorBoxHooks(g_gameWindow, nullptr, nullptr);
    return true;
}

}  // namespace

int32_t InitGame(char* commandLine)
{
    step("party colours");
    for (int32_t party = 0; party < kPartyCount; ++party)
        updateNeutralColorShades(party);
    for (int32_t party = 0; party < kPartyCount; ++party)
        updatePartyColorShades(party);
    installGfxPartyColors();

    step("level list");
    ClearLevelList();
    int32_t count = 0;
    LoadLevelList("Levels\\", count);
    dbgLog("[init] %d levels listed\n", int(g_levelCount));
    // A level the list leaves out is named to the player (the dedicated server logs it).
    if (!LevelsLeftOut().empty() && !g_dedicatedServer)
        messageBox(LevelsLeftOutText().c_str(), "Levels", platform::kMbOk | platform::kMbIconWarning);

    step("command line");
    // Script names and includes come from data: every script engine, the tool modes' included,
    // reads its sources only inside the game folder.
    scriptSetSourceRoot(platform::currentDirectory());
    if (ParseCommandLine(commandLine)) {
        g_toolModeRan = true;
        shutdownLocks();
        return 0;
    }

    step("log files");
    LogFilesInit();
    if (!g_displayModes) {
        g_displayModes = std::make_unique<DisplayModeEnumeratorSDL>();
        DisplayModeEnumerator::setInstance(g_displayModes.get());
    }
    BuildAngleTables();
    resetAllParties();
    // There is no COM on this platform: nothing to initialise for the main thread.
    step("script include folders");
    AddStartupIncludeFolders();

    if (!g_dedicatedServer) {
        if (!initPlayersGame())
            return 0;
    } else if (!initDedicatedServer()) {
        return 0;
    }

    resetTileSetSlots();
    SelectPixelLayout(g_dedicatedServer);
    // A dedicated server keeps its sound table but opens no sound files and no audio device.
    setSoundHeadless(g_dedicatedServer);
    InstallGameSoundWorld();
    // Object shadows are drawn through the engine's shadow sprite command.
    installShadowCallback();
    InstallGameIgvMessages();
    // The first menu frame and the reloads load the item database's sounds through this one loader.
    g_soundCalls.soundLoader = [] { LoadSounds(); };
    game::bindLanguageVoice(g_languageVoice, sizeof g_languageVoice);
    InstallIntroSoundSink();
    g_soundCalls.partyRace = [](int32_t party) {
        const _PARTY* record = partyRecord(party);
        return record ? int32_t(record->sRace) : 0;
    };
    RegisterGameMessageActions(netmsgLayer().dispatcher());

    step("start-up load script");
    if (!InitLoadScript())
        return 0;
    InstallSpriteCallbacks();
    if (!g_dedicatedServer)
        ClearAnimTables();
    // Process and thread priorities stay at the system's normal.

    if (!g_dedicatedServer) {
        // The audio device opens now (once; without one the game runs silent), unless sound is off.
        step("audio device");
        if (!(g_soundEngine.getFlags() & CSoundEngine::kNoSound))
            getDirectSound();
        step("sound streaming");
        StartStreamingSoundThread();
        FinishDisplaySetup();
        LoadStandardGraphics();
        EnterMenuState();
    } else {
        step("server console and session");
        ConsoleBufferInit();
        css_createSession(kDedicatedSessionName, 0);
        netmsgReset();
        netmsgResetImm();
    }

    step("window presentation");
    return InitWindowPresentation() ? 1 : 0;
}

}  // namespace zq
