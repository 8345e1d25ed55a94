// The start-up steps, one per service, and the reachability test.
#include "app/startup/startupservices.h"

#include "app/frame/appactive.h"
#include "app/console/debugconsole.h"
#include "app/reports/errorhandling.h"
#include "app/frame/gameframe.h"
#include "app/menu/guihostapp.h"
#include "app/settings/installpath.h"
#include "app/level/levelload.h"
#include "app/level/levelstart.h"
#include "app/menu/menuframe.h"
#include "app/input/mousehandlersets.h"
#include "app/settings/settings.h"
#include "app/typedata/standardgfx.h"
#include "app/startup/commandline.h"
#include "app/startup/startupupdate.h"
#include "app/reports/svnrevision.h"
#include "app/typedata/unitgfx.h"
#include "gfx/gameengine/gfxenginebrimel.h"
#include "hud/chatlinewindow.h"
#include "hud/overlaypreviews.h"
#include "net/inet.h"
#include "behaviour/drawing/parttable.h"
#include "behaviour/effects/fxswitches.h"
#include "behaviour/handlers/specialdrawing.h"
#include "objects/drawing/objectgfx.h"
#include "platform/files/ini.h"
#include "platform/files/files.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/resources/resptrlist.h"

namespace zq {

// False stands for two cases, no host set and a host that failed the check; only the log line
// tells them apart. The host is read from the settings file anew on each call, into a buffer that
// bounds its length.
bool RunReachabilityTest()
{
    char host[256] = {};
    platform::iniGetString(SettingsFilePath(), "MultiPlayer", kReachabilityHostKey, "", host, sizeof host);
    if (!host[0]) {
        dbgLog("[start] reachability test: no host set, skipped\n");
        return false;
    }
    return _inet::checkConnectivity(host, kReachabilityLimitMs);
}

void RunStartupUpdate(const StartupUpdateHooks& hooks)
{
    // Tested before the updater and its window object exist, so with the checks off nothing is
    // announced and no window opens.
    if (!OnlineChecksEnabled()) {
        dbgLog("[start] online checks switched off\n");
        return;
    }
    dbgLog("[start] start-up update: announcing to the master servers '%s'\n", g_masterServer);
    // Declared before the updater, which keeps its address: locals are destroyed in reverse order,
    // so the window object outlives the updater that reports to it.
    CMessageBoxUpdaterUi ui;
    CAutoUpdater updater(_udp::getInstance(), _message::getInstance(), &ui, StartupUpdaterSettings(g_masterServer));
    RunStartupUpdateWith(updater, g_masterServer, hooks);
}

void StoreInstallPath()
{
    StoreInstallPathFrom(platform::executableDirectory());
}

void ReadSvnRevision(const char* fullCommandLine)
{
    SvnRevisions revisions;
    // The entries are looked up under the executable's name, taken from the command line. When
    // they cannot be read, the revisions set for the reports stay as they were.
    if (!ReadSvnEntriesFile(ExecutableNameFromCommandLine(fullCommandLine), revisions))
        return;
    SetReportRevisions(revisions.executable, revisions.folder);
}

// Hands the drawing code its functions for effects and for the types' points, sprite lists and
// frame offsets. InitGame runs this for a dedicated server too, after the start-up load script and
// before the standard graphics.
void InstallSpriteCallbacks()
{
    g_gfxEngine.setEffectCallback(&CGfxEngineBrimel::drawPureGfxEffect);
    setTypePointLookup(&TypeNamedPoints);
    setTypeSpriteListLookup(&TypeSpriteList);
    setFxFrameOffsetLookup(&TypeFrameOffset);
    // Ghost buildings draw their complexes' display parts as the placement preview draws them.
    setTileGroupDrawer(&DrawTileGroupInView);
}

void LoadStandardGraphics()
{
    // The start-up loader ("scripts\loadGfx.script") has registered the fonts' glyph lists, which
    // the binding of the standard graphics needs.
    LoadStandardGfx();
    LoadStandard3DGfx();
    BindGuiFonts();
}

void UnloadStandardGraphics()
{
    // What refers to the graphics lets go first: the fonts are unbound and the unit tables and
    // console glyphs forgotten before freeAll empties the two resource lists.
    UnbindGuiFonts();
    UnloadStandardGfx();
    ForgetUnitGfxTables();
    ForgetConsoleFontGlyphs();
    g_resGfx.freeAll();
    g_resMeshes.freeAll();
}

void EnterMenuState()
{
    // Set before the call, so that code run by EnterGameState already finds the menu state in the
    // global.
    g_gameState = kGameStateMenu;
    EnterGameState(kGameStateMenu);
}

// The last step of InitGame. It has no failing path, so an initialisation that gets this far
// reports 1.
bool InitWindowPresentation()
{
    InitWindowLibrary();
    // A player's chat lines show in the chat area; a dedicated server's go to the log.
    if (!g_dedicatedServer)
        installChatArea();
    InstallGuiHost();
    InstallLevelStartSteps();
    InstallSaveGameShell();
    InstallAppActiveHandler();
    SetFrameHandlers({MenuFrame, GameFrame});
    return true;
}

// InitGame calls this before it branches, so the tables are filled for both a player's game and a
// dedicated server.
void BuildAngleTables()
{
    fillDirectionTables();
}

}  // namespace zq
