/*
 * Runs the start-up as one ordered sequence, logging the main steps so that the log shows how far
 * a start got. InitGame does the work common to both kinds of run and branches on
 * g_dedicatedServer, first for the window and settings, later for sound and menu or console and
 * session. A required step that fails ends the sequence at once with 0, and the steps after it do
 * not run.
 */
#include "app/initgame.h"

#include "app/commandline.h"
#include "app/levellist.h"
#include "app/logfiles.h"
#include "app/startscripts.h"
#include "app/startupservices.h"
#include "behaviour/partycolors.h"
#include "commands/sessions.h"
#include "hud/consolebuffer.h"
#include "map/levelstate.h"
#include "sound/soundstream.h"
#include "zqgen_lib/dbglog.h"
#include "zqgen_lib/lock.h"

namespace zq {

bool g_toolModeRan = false;
bool g_fullScreenMode = true;

namespace {

constexpr const char* kDedicatedSessionName = "dedicated session";

void step(const char* text)
{
    dbgLog("[init] %s\n", text);
}

bool initPlayersGame()
{
    step("display modes");
    if (!EnumerateDisplayModes())
        return false;
    step("settings");
    ReadSettingsStep();
    // Comes after the settings step, so a forced windowed start overrides whatever the flag holds
    // by then, and before ApplyWindowMode, which takes the flag.
    if (g_forceWindowed)
        g_fullScreenMode = false;
    step("text databases");
    LoadTextDatabases();
    step("game window");
    if (!CreateGameWindow())
        return false;
    InitErrorBoxHooks();
    ApplyWindowMode(g_fullScreenMode);
    return true;
}

bool initDedicatedServer()
{
    step("game window (dedicated server)");
    if (!CreateGameWindow())
        return false;
    step("settings");
    ReadSettingsStep();
    InitErrorBoxHooks();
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

    step("level list");
    ClearLevelList();
    int32_t count = 0;
    LoadLevelList("Levels\\", count);
    dbgLog("[init] %d levels listed\n", int(g_levelCount));

    step("command line");
    if (ParseCommandLine(commandLine)) {
        // A result of 0 also means a failed start; this flag lets the caller tell a finished tool
        // run from a failure.
        g_toolModeRan = true;
        shutdownLocks();
        return 0;
    }

    step("log files");
    LogFilesInit();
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
    // Must precede SetPixelLayout16, which takes the format; a player's game passes on the value
    // g_pixelFormat already has.
    if (g_dedicatedServer)
        g_pixelFormat = 2;
    SetPixelLayout16(g_pixelFormat);

    step("start-up load script");
    if (!InitLoadScript())
        return 0;
    InstallSpriteCallbacks();
    if (!g_dedicatedServer)
        ClearAnimTables();
    // Process and thread priorities stay at the system's normal.

    if (!g_dedicatedServer) {
        step("sound streaming");
        StartStreamingSoundThread();
        FinishDisplaySetup();
        LoadStandardGraphics();
        EnterMenuState();
    } else {
        step("server console and session");
        ConsoleBufferCreate();
        css_createSession(kDedicatedSessionName, 0);
        netmsgReset();
        netmsgResetImm();
    }

    step("window presentation");
    return InitWindowPresentation() ? 1 : 0;
}

}  // namespace zq
