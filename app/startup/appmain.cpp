// The application main: the global services set up in their order, initialisation, main loop.
#include "app/startup/appmain.h"

#include "app/level/leavegame.h"
#include "app/control/appgameshell.h"
#include "app/control/buslisteners.h"
#include "app/startup/commandline.h"
#include "app/startup/displaysetup.h"
#include "app/reports/errorhandling.h"
#include "app/startup/gameexit.h"
#include "app/frame/gamewindow.h"
#include "app/startup/initgame.h"
#include "app/input/ingamemouse.h"
#include "app/input/keysets.h"
#include "app/reports/logfiles.h"
#include "app/world/objectpools.h"
#include "app/settings/settings.h"
#include "app/startup/startupservices.h"
#include "gui/text/contentbm.h"
#include "gui/text/contenticonlookup.h"
#include "hud/chatlinewindow.h"
#include "hud/consolebuffer.h"
#include "hud/interfacesymbols.h"
#include "hud/mintileattribicons.h"
#include "map/tiles/tiledrawing.h"
#include "map/savegame/savegamelist.h"
#include "movement/movcmdqueue.h"
#include "net/inet.h"
#include "net/udp.h"
#include "platform/files/files.h"
#include "zqgen_lib/diagnostics/exception.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/filesystem.h"
#include "zqgen_lib/system/genwindowsfuncs.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/time/perfcounter.h"
#include "zqgen_lib/random/random.h"
#include "zqgen_lib/diagnostics/rtmmgr.h"
#include "zqgen_lib/time/ticker.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace zq {

_ticker g_tickGameTick;
_ticker g_tickHalfSecond;
_ticker g_tickOneShot;
_string g_gameFolderOverride;

namespace {

constexpr uint16_t kStartLogLevel = 3;
constexpr const char* kToolsFolder = "tools";
constexpr size_t kToolsLength = 5;

// The exit sequence's network step: the UDP layer's receive thread and socket, then the socket
// library.
void shutdownNetwork()
{
    _udp::getInstance().shutdown();
    _inet::cleanup();
}

void startTicker(_ticker& ticker, int32_t periodMs, bool repeating)
{
    ticker.start(periodMs, repeating);
    ticker.elapsed = 0;
}

bool holdsSettingsFile(const std::string& folder)
{
    return platform::canOpenFile(folder + "/" + kSettingsFileName, false);
}

}  // namespace

bool EnterGameFolder()
{
    if (g_gameFolderOverride.hasText() && g_gameFolderOverride.length() > 0) {
        const char* folder = g_gameFolderOverride.text();
        if (!setCurrentDir(folder)) {
            std::fprintf(stderr, "brimel: cannot enter the game folder '%s' named by -gamedir:\n", folder);
            return false;
        }
        if (!holdsSettingsFile(platform::currentDirectory())) {
            std::fprintf(stderr,
                         "brimel: '%s' is no game folder: it holds no %s; name the folder that holds it with "
                         "-gamedir:<folder>\n",
                         folder, kSettingsFileName);
            return false;
        }
        return true;
    }
    const std::string started = platform::currentDirectory();
    if (holdsSettingsFile(started))
        return true;
    // An installed game may also be started from elsewhere: its executable sits in the game folder
    // (or in its "tools" folder).
    if (CGenWindowsFuncs::setCwdToExeDir()) {
        const _string folder = ApplyToolsFolderRule(CGenWindowsFuncs::getCurrentDir());
        if (setCurrentDir(folder.text()) && holdsSettingsFile(platform::currentDirectory()))
            return true;
    }
    setCurrentDir(started.c_str());
    std::fprintf(stderr,
                 "brimel: no game folder found: '%s' holds no %s; start the game in its game folder or name "
                 "it with -gamedir:<folder>\n",
                 started.c_str(), kSettingsFileName);
    return false;
}

_string ApplyToolsFolderRule(const _string& folder)
{
    const char* text = folder.text();
    const size_t length = std::strlen(text);
    if (length < kToolsLength || std::strcmp(text + length - kToolsLength, kToolsFolder) != 0)
        return folder;
    _string parent(text);
    parent.appendf("\\..");
    return parent;
}

bool AppStart(char* commandLine, const char* fullCommandLine, bool network)
{
    // 1-3: timer, logging, random generator.
    perfCounterInit();
    setLogOutputHook(LogWriteText);
    // Tiles drawn with their attribute quarters show them as the interface's attribute icons.
    setTileQuarterDrawer([](CGfxEngine& engine, const uint32_t* quarters, int32_t x, int32_t y) {
        DrawMinTileAttribIcons(engine, quarters, 2, 2, x, y, 1.0f);
    });
    setLogLevel(kStartLogLevel);
    zq::srand(uint32_t(perfCounterElapsed()));
    dbgLog("[start] timer, log and random generator\n");

    // 4-5: the working folder, and what the line starts.
    if (!EnterGameFolder())
        return false;
    _string workingFolder = CGenWindowsFuncs::getCurrentDir();
    dbgLog("[start] working folder %s\n", workingFolder.text());
    const StartMode mode = ReadStartMode(commandLine);
    // Without the network (a headless level run) the start-up runs as a tool mode's does online.
    const bool offline = mode == StartMode::Tool || !network;
    if (mode == StartMode::PlayersGame && !DisplayNamed()) {
        std::fputs("brimel: no display: start the game in a graphical session (DISPLAY or WAYLAND_DISPLAY), "
                   "choose a video driver with SDL_VIDEODRIVER, or run a dedicated server with -ds:<name>\n",
                   stderr);
        return false;
    }

    // 6: sockets, adapters, reachability.
    _inet::startup();
    _inet::readAdapters();
    // A tool mode needs no network: it skips the reachability test (no name is looked up) and the
    // start-up update below.
    if (mode == StartMode::Tool)
        dbgLog("[start] tool mode: no online checks\n");
    if (offline || !RunReachabilityTest()) {
        dbgLog("[_inet] not valid connected to internet - disabling future ARP\n");
        _inet::disableLookups();
    }

    // 7-10: UDP layer, update switches, start-up settings, update.
    ReadUdpPortSetting();
    if (network) {
        const int udp = _udp::getInstance().start(g_portUdp);
        dbgLog("[start] UDP layer on port %d (%d)\n", int(_udp::getInstance().getLocalPort()), udp);
    } else {
        dbgLog("[start] no network: the UDP layer stays closed\n");
    }
    ParseUpdateSwitches(commandLine);
    ReadStartSettings();
    if (!offline) {
        // A player's game asks the update question in a box of its own; a server answers headless.
        if (mode == StartMode::PlayersGame)
            InstallWindowMessageBoxes();
        RunStartupUpdate();
    }

    // 11-13: movement queue, measurements, tickers.
    resetWorkingMovCmdQueue();
    _rtmMgr::getInstance().setHistoryLength();
    startTicker(g_tickGameTick, 40, true);
    startTicker(g_tickHalfSecond, 500, true);
    startTicker(g_tickOneShot, 50, false);

    // 14-16: install path, save games, key bindings (defaults first, the user's file overrides).
    StoreInstallPath();
    dbgLog("[start] save games\n");
    sm_listSaveGames();
    SetDefaultKeyBindings();
    LoadUserKeys();
    InstallShortcutKeys();

    // 17-20: error callback, content factory, bus listeners, crash reporter, source revision.
    _exception::setHandler(OnLibraryException);
    InstallAppGameShell();
    InstallHudActions();
    setContentFactory(_content_bm::create);
    setInterfaceSymbolLookup(InterfaceSymbolSprite);
    RegisterBusListeners();
    SetReportCommandLine(fullCommandLine);
    InstallErrorHandling();
    ReadSvnRevision(fullCommandLine);

    // 21: initialisation, then the main loop.
    dbgLog("[start] initialisation\n");
    if (!InitGame(commandLine)) {
        workingFolder.clear();
        return false;
    }
    GameExitServices exitServices;
    exitServices.leaveSession = EndDedicatedSession;
    exitServices.shutdownNetwork = shutdownNetwork;
    exitServices.releaseGfxCaches = ReleaseGraphicsEngine;
    exitServices.unloadStandardGfx = UnloadStandardGraphics;
    exitServices.freeServerConsole = ConsoleBufferFree;
    exitServices.destroyConsoles = destroyChatInputLine;
    exitServices.deleteAllObjects = ResetObjectLists;
    SetGameExitServices(exitServices);
    return true;
}

int32_t AppMain(char* commandLine, const char* fullCommandLine)
{
    if (!AppStart(commandLine, fullCommandLine, true))
        return 1;
    MainLoop();
}

}  // namespace zq
