// The start-up steps, one per service (some not part of this build yet), and the reachability test.
#include "app/startupservices.h"

#include "app/appactive.h"
#include "app/debugconsole.h"
#include "app/errorhandling.h"
#include "app/gameframe.h"
#include "app/guihostapp.h"
#include "app/installpath.h"
#include "app/levelload.h"
#include "app/levelstart.h"
#include "app/menuframe.h"
#include "app/mousehandlersets.h"
#include "app/settings.h"
#include "app/standardgfx.h"
#include "app/startupupdate.h"
#include "app/svnrevision.h"
#include "app/unitgfx.h"
#include "gfx/gfxenginebrimel.h"
#include "net/inet.h"
#include "objects/objectgfx.h"
#include "platform/ini.h"
#include "platform/files.h"
#include "scriptif/gamefonts.h"
#include "zqgen_lib/dbglog.h"
#include "zqgen_lib/direction32.h"
#include "zqgen_lib/resptrlist.h"

namespace zq {

// Runs single start-up and exit steps as free functions that keep no state of their own: they read
// a setting or the platform, then hand over to a service or change program-wide objects such as
// g_gameState and g_gfxEngine. LoadStandardGraphics and UnloadStandardGraphics belong together,
// the second releasing at exit what the first loaded and bound. RunReachabilityTest gives its
// verdict back to the caller.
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
    // Asked before the updater is constructed, so with online checks off no CAutoUpdater exists
    // and the hooks are passed to nobody.
    if (!OnlineChecksEnabled()) {
        dbgLog("[start] online checks switched off\n");
        return;
    }
    CAutoUpdater updater;
    RunStartupUpdateWith(updater, g_masterServer, hooks);
}

void StoreInstallPath()
{
    StoreInstallPathFrom(platform::executableDirectory());
}

void ReadSvnRevision(const char* fullCommandLine)
{
    SvnRevisions revisions;
    // When the entries file can't be read, the report revisions keep the values they had.
    if (!ReadSvnEntriesFile(ExecutableNameFromCommandLine(fullCommandLine), revisions))
        return;
    SetReportRevisions(revisions.executable, revisions.folder);
}

void InstallSpriteCallbacks()
{
    g_gfxEngine.setEffectCallback(&CGfxEngineBrimel::drawPureGfxEffect);
    setTypePointLookup(&TypeNamedPoints);
}

void LoadStandardGraphics()
{
    // The fonts' glyph lists are registered first, for the binding of the standard graphics.
    dbgLog("[init] %d fonts loaded\n", int(LoadGameFonts(platform::currentDirectory())));
    LoadStandardGfx();
    LoadStandard3DGfx();
    BindGuiFonts();
}

void UnloadStandardGraphics()
{
    // The GUI fonts are unbound before g_resGfx and g_resMeshes are emptied, so that no binding
    // outlives the graphics.
    UnbindGuiFonts();
    UnloadStandardGfx();
    ForgetUnitGfxTables();
    g_resGfx.freeAll();
    g_resMeshes.freeAll();
}

void EnterMenuState()
{
    // Set before the call, so code run by EnterGameState already reads the menu state from the
    // global.
    g_gameState = kGameStateMenu;
    EnterGameState(kGameStateMenu);
}

bool InitWindowPresentation()
{
    InitWindowLibrary();
    InstallGuiHost();
    InstallLevelStartSteps();
    InstallSaveGameShell();
    InstallAppActiveHandler();
    SetFrameHandlers({MenuFrame, GameFrame});
    return true;
}

void BuildAngleTables()
{
    fillDirectionTables();
}

}  // namespace zq
